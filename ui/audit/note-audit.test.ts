import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { Text } from '@codemirror/state';
import { appHooks } from '../core/hooks';
import { AppState, app } from '../core/state.svelte';
import { resetLinkCache } from '../links/link-cache';
import { settings } from '../core/prefs/settings.svelte';
import { editorBlock, editorFrontmatter, openSeoPanel, runNoteAudit } from './note-audit.svelte';
import type { SeoAudit } from './seo-audit';
import { seoThresholds } from './thresholds';

let fake: FakeBridge;
beforeEach(() => {
  resetLinkCache();
  fake = installFakeBridge();
});

const stateWith = (frontmatter: Record<string, unknown>) => {
  const s = new AppState();
  s.contentRoot = '/v';
  s.active = '/v/post.md';
  s.notesIndex = [{ path: '/v/post.md', relPath: 'post.md', name: 'post', frontmatter }];
  return s;
};
const check = (s: AppState, id: string) => (s.seoAudit as SeoAudit).checks.find((c) => c.id === id)!.detail;

describe('the open note audit', () => {
  it.each([
    ['---\ntitle: New\n---\nbody', { title: 'New' }],
    ['---\n---\nbody', {}],
    ['no block', {}],
    ['---\ntitle: [unclosed\n---\n', null],
    ['---\n- a list\n---\n', null],
  ])('reads the editor block of %j', (text, want) => expect(editorFrontmatter(text)).toEqual(want));

  it('scores the typed title, falls back to the index entry on a broken block, and adds the link count once the index loads', async () => {
    fake.answer('scan_links', [{ sourceRel: 'post.md', targetRel: 'x.md', kind: 'markdown', line: 4, raw: '[x](x.md)', resolved: false }]);
    const s = stateWith({ title: 'Indexed' });
    expect(runNoteAudit(s, () => '---\ntitle: Typed title\n---\nBody.')).toBe(true);
    expect(check(s, 'title')).toBe('Title too short: 11 characters. Aim for 30 to 60.');
    expect(check(s, 'internal-links')).toBe('Requires a vault-wide link index; not checked yet.');
    runNoteAudit(s, () => '---\ntitle: [broken\n---\nBody.');
    expect(check(s, 'title')).toBe('Title too short: 7 characters. Aim for 30 to 60.');
    await expect.poll(() => check(s, 'internal-links')).toBe('1 unresolved internal link. Fix or remove it so readers are not sent nowhere.');
    expect(fake.callsOf('scan_links')).toHaveLength(1);
  });

  it('clears the audit without a note, and opens the tab', () => {
    const s = stateWith({});
    s.seoAudit = {};
    s.active = null;
    expect(runNoteAudit(s, () => null)).toBe(false);
    expect(s.seoAudit).toBeNull();
    openSeoPanel(s);
    expect([s.rightOpen, s.rightTab]).toEqual([true, 'seo']);
  });

  it('orders each threshold pair', () => {
    const saved = { ...settings };
    Object.assign(settings, { seoTitleMin: 70, seoTitleMax: 40, seoDensityMin: 3, seoDensityMax: 1, seoMinWords: 50 });
    expect(seoThresholds()).toMatchObject({ titleMin: 40, titleMax: 70, densityMin: 1, densityMax: 3, minWords: 50, descMin: 120 });
    Object.assign(settings, saved);
  });

  it('keeps the editor front matter block that a split of the whole text gives, reading the document', () => {
    app.active = '/v/post.md';
    for (const [text, block] of [
      ['---\ntitle: A\ntags: [x]\n---\nbody\n---\nmore', 'title: A\ntags: [x]'],
      ['---\n---\nbody', ''],
      ['---\ntitle: unclosed\nbody', ''],
      ['body\n---\ntitle: B\n---', ''],
      ['---\ntitle: C\n--- not a fence line but a closer', 'title: C'],
      ['---', ''],
    ]) {
      editorBlock.text = 'before';
      appHooks.editorTextChanged?.('/v/post.md', Text.of(text.split('\n')));
      expect(editorBlock.text, text).toBe(block);
    }
    app.active = null;
  });
});
