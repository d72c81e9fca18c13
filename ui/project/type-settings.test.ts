import { describe, expect, it } from 'vitest';
import type { CollectionDefinition } from '../core/project/entries';
import { collectionDefinition } from '../core/project/definition-fixture';
import { readSettings } from './settings-file';
import {
  applyOverrides,
  cardFieldsToStore,
  draftStartLists,
  isVisible,
  namesFromTitle,
  namingLists,
  overriddenDraftRule,
  parseOverrides,
  startsAsDraft,
  visibilityLists,
  visibleByDefault,
  withCardSettings,
} from './type-settings';

function def(folder: string, more: Partial<CollectionDefinition> = {}): CollectionDefinition {
  return collectionDefinition({ id: folder, name: folder, folder, ...more });
}

describe('visibility', () => {
  const blog = def('blog');
  const nested = def('blog/notes');
  const borrowed = def('mirror', { entriesFrom: { folder: 'blog' } });
  const routedNested = def('blog/pages', { routed: true });
  const all = [blog, nested, borrowed, routedNested];

  it.each([
    [blog, true],
    [nested, false],
    [borrowed, false],
    [routedNested, true],
  ])('default of %o', (t, want) => {
    expect(visibleByDefault(t, all)).toBe(want);
  });

  it('hiding a nested collection that starts hidden stores nothing; showing it stores it', () => {
    const none = readSettings(null);
    expect(visibilityLists(nested, all, none, false)).toEqual({ hiddenCollections: [], shownCollections: [] });
    const shown = visibilityLists(nested, all, none, true);
    expect(shown).toEqual({ hiddenCollections: [], shownCollections: ['blog/notes'] });
    expect(isVisible(nested, all, shown)).toBe(true);
    const hidden = visibilityLists(blog, all, shown, false);
    expect(hidden).toEqual({ hiddenCollections: ['blog'], shownCollections: ['blog/notes'] });
    expect(isVisible(blog, all, hidden)).toBe(false);
    expect(visibilityLists(blog, all, hidden, true)).toEqual({ hiddenCollections: [], shownCollections: ['blog/notes'] });
  });

  it('folders differing only in case share one entry', () => {
    const s = readSettings({ hiddenCollections: ['Blog'] });
    expect(isVisible(blog, all, s)).toBe(false);
    expect(visibilityLists(blog, all, s, true).hiddenCollections).toEqual([]);
  });
});

describe('card settings', () => {
  it('applies the maps by lower-cased folder', () => {
    const s = readSettings({ coverFit: { Blog: 'contain' }, cardFields: { blog: ['Extra'] }, wrapFieldText: { blog: true }, flatCollections: ['BLOG'] });
    const [b, d] = withCardSettings([def('Blog'), def('docs')], s);
    expect(b).toMatchObject({ coverFit: 'contain', cardFields: ['Extra'], wrapFieldText: true, flat: true });
    expect(d).toMatchObject({ coverFit: 'cover', cardFields: [], wrapFieldText: false, flat: false });
  });

  it('cleans card fields before storing them', () => {
    expect(cardFieldsToStore([' Extra', ' title', '', 'extra'], def('blog'))).toEqual(['Extra']);
    expect(cardFieldsToStore(['title'], def('blog'))).toBeNull();
  });
});

describe('draft start', () => {
  const missingIsDraft = def('drafts', { draftMissing: 'draft' });
  const plain = def('blog');
  it.each([
    [missingIsDraft, {}, true],
    [missingIsDraft, { publishNewCollections: ['Drafts'] }, false],
    [plain, {}, false],
    [plain, { draftNewCollections: ['blog'] }, true],
  ])('%#', (t, data, want) => {
    expect(startsAsDraft(t, readSettings(data))).toBe(want);
  });

  it('puts the folder in the one list that says it', () => {
    const s = readSettings({ draftNewCollections: ['drafts'], publishNewCollections: ['blog'] });
    expect(draftStartLists(missingIsDraft, s, false)).toEqual({ draftNewCollections: [], publishNewCollections: ['blog', 'drafts'] });
    expect(draftStartLists(plain, s, true)).toEqual({ draftNewCollections: ['blog', 'drafts'], publishNewCollections: [] });
    expect(draftStartLists(plain, s, false)).toEqual({ draftNewCollections: ['drafts'], publishNewCollections: [] });
  });
});

describe('file naming', () => {
  const blog = def('blog');
  const titled = [{ relPath: 'blog/My Post.md', frontmatter: null }, { relPath: 'blog/Other One.md', frontmatter: null }, { relPath: 'blog/a-slug.md', frontmatter: null }];
  it('follows the notes unless the user chose', () => {
    expect(namesFromTitle(blog, titled, [blog], readSettings(null))).toBe(true);
    expect(namesFromTitle(blog, titled, [blog], readSettings({ slugNameCollections: ['blog'] }))).toBe(false);
    expect(namesFromTitle(def('blog', { fileOrganization: 'folder' }), titled, [blog], readSettings({ titleNameCollections: ['blog'] }))).toBe(false);
  });
  it('stores a choice only when it differs from the notes', () => {
    expect(namingLists(blog, titled, [blog], readSettings(null), true)).toEqual({ titleNameCollections: [], slugNameCollections: [] });
    expect(namingLists(blog, titled, [blog], readSettings(null), false)).toEqual({ titleNameCollections: [], slugNameCollections: ['blog'] });
  });
});

describe('type overrides', () => {
  it.each([
    ['published', 'false-draft'],
    ['Unpublished', 'true-draft'],
    ['isVisible', 'false-draft'],
    ['hidden', 'true-draft'],
  ])('draft field %j -> %j', (field, logic) => {
    const rule = overriddenDraftRule(def('blog'), { draftField: ` ${field} ` });
    expect(rule).toMatchObject({ draftField: field, draftLogic: logic, hasDraftStatus: true, draftValues: null });
  });

  it('an empty draft field ends the draft status; an empty role clears the role', () => {
    const [t] = applyOverrides([def('blog', { dateField: 'pubDate' })], { blog: { draftField: '', dateField: '', linkBasePath: ' /posts ' } });
    expect(t).toMatchObject({ hasDraftStatus: false, dateField: '', routed: true, linkBasePath: '/posts' });
  });

  it.each([null, '', '{broken', '[]', '"text"'])('unreadable stored value %j is no overrides', (text) => {
    expect(parseOverrides(text)).toEqual({});
  });
});
