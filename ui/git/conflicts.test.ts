import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { trackDataForm } from '../data/open-forms';
import {
  canFinish,
  composeChosenText,
  conflictDisplayName,
  disagreementCount,
  pullFromRemote,
  resolutionsFor,
  saveForGit,
  splitConflictRegions,
  startConflicts,
  type ConflictFile,
  type ConflictState,
} from './conflicts';

const file = (f: Partial<ConflictFile> = {}): ConflictFile => ({
  path: 'src/content/blog/a.md',
  mine: 'm\n',
  theirs: 't\n',
  working: '<<<<<<< HEAD\nm\n=======\nt\n>>>>>>> origin\n',
  text: true,
  regions: 1,
  hasMine: true,
  hasTheirs: true,
  ...f,
});
const state = (files: ConflictFile[], kind: ConflictState['kind'] = 'merge'): ConflictState => ({
  kind,
  files,
  message: '',
  changed: [],
  log: '',
  renamed: [],
  prefix: '',
});

describe('splitConflictRegions', () => {
  it.each([
    [
      'a merge block between shared lines',
      'top\n<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> origin/main\nend\n',
      'merge',
      [{ same: 'top\n' }, { mine: 'mine\n', theirs: 'theirs\n' }, { same: 'end\n' }],
    ],
    [
      'the saved work is the second part of a stash block',
      '<<<<<<< Updated upstream\npulled\n=======\nsaved\n>>>>>>> Stashed changes\n',
      'stash',
      [{ mine: 'saved\n', theirs: 'pulled\n' }],
    ],
    [
      'common-ancestor lines dropped',
      '<<<<<<< HEAD\nmine\n||||||| base\nold\nolder\n=======\ntheirs\n>>>>>>> x\n',
      'merge',
      [{ mine: 'mine\n', theirs: 'theirs\n' }],
    ],
    [
      'CR LF kept, with a "=======\\r\\n" divider',
      'a\r\n<<<<<<< HEAD\r\nm\r\n=======\r\nt\r\n>>>>>>> x\r\nz',
      'merge',
      [{ same: 'a\r\n' }, { mine: 'm\r\n', theirs: 't\r\n' }, { same: 'z' }],
    ],
    ['an unclosed block in no region', 'a\n<<<<<<< HEAD\nm\n=======\nt\n', 'merge', [{ same: 'a\n' }]],
    ['"=======" with text after it is content', '<<<<<<< HEAD\n======= no\n=======\nt\n>>>>>>> x\n', 'merge', [{ mine: '======= no\n', theirs: 't\n' }]],
    ['no markers', 'plain\ntext\n', 'merge', [{ same: 'plain\ntext\n' }]],
    ['a null text', null, 'merge', []],
  ] as const)('%s', (_name, working, kind, regions) => {
    expect(splitConflictRegions(working, kind)).toEqual(regions);
  });

  it('counts at least one place', () => {
    expect(disagreementCount(splitConflictRegions('plain\n', 'merge'))).toBe(1);
    expect(disagreementCount(splitConflictRegions('<<<<<<< a\n1\n=======\n2\n>>>>>>> b\nx\n<<<<<<< a\n3\n=======\n4\n>>>>>>> b\n', 'merge'))).toBe(2);
  });
});

describe('composeChosenText', () => {
  const regions = splitConflictRegions('top\n<<<<<<< HEAD\nm1\n=======\nt1\n>>>>>>> o\nmid\n<<<<<<< HEAD\nm2\n=======\nt2\n>>>>>>> o\n', 'merge');
  it.each([
    [['mine', 'theirs'], 'top\nm1\nmid\nt2\n'],
    [['both', 'mine'], 'top\nm1\nt1\nmid\nm2\n'],
    [['theirs', undefined], null],
    [[], null],
  ] as const)('%j gives %j', (choices, text) => {
    expect(composeChosenText(regions, choices)).toBe(text);
  });
  it('gives a file with no region its working text', () => {
    expect(composeChosenText(splitConflictRegions('only\n', 'merge'), [])).toBe('only\n');
  });
});

describe('deciding and finishing', () => {
  it('keeps Finish disabled for a state with no files', () => {
    expect(canFinish(state([]), {}, {}, false)).toBe(false);
  });

  it('needs every file decided, an edit only with every region chosen, and not busy', () => {
    const s = state([file(), file({ path: 'b.png', text: false, mine: null, theirs: null, working: null })]);
    expect(canFinish(s, { 'src/content/blog/a.md': 'edit', 'b.png': 'mine' }, {}, false)).toBe(false);
    const regions = { 'src/content/blog/a.md': ['both' as const] };
    expect(canFinish(s, { 'src/content/blog/a.md': 'edit', 'b.png': 'mine' }, regions, false)).toBe(true);
    expect(canFinish(s, { 'src/content/blog/a.md': 'edit', 'b.png': 'mine' }, regions, true)).toBe(false);
  });

  it('sends a side by name, never a null side, and an edit as its composed text', () => {
    const s = state([file(), file({ path: 'b.png', text: false, mine: null, theirs: null, working: null }), file({ path: 'gone.md', mine: null, hasMine: false })]);
    expect(
      resolutionsFor(s, { 'src/content/blog/a.md': 'edit', 'b.png': 'theirs', 'gone.md': 'mine' }, { 'src/content/blog/a.md': ['both'] }),
    ).toEqual([
      { path: 'src/content/blog/a.md', content: 'm\nt\n' },
      { path: 'b.png', side: 'theirs' },
      { path: 'gone.md', side: 'mine' },
    ]);
  });

  it('names a file by its note title, comparing paths exactly', () => {
    app.notesIndex = [
      { path: '/site/src/content/blog/README.md', relPath: 'blog/README.md', name: 'README.md', frontmatter: { title: 'Read me' } },
    ];
    expect(conflictDisplayName('src/content/blog/README.md')).toBe('Read me');
    expect(conflictDisplayName('src/content/blog/readme.md')).toBe('readme.md');
  });
});

describe('the operations', () => {
  let fake: FakeBridge;
  beforeEach(() => {
    fake = installFakeBridge().answer('git_remote_status', { branch: 'main', upstream: 'origin/main', ahead: 0, behind: 0, fetched: false });
    app.contentRoot = '/site/src/content';
    app.project = { root: '/site', hasAstro: false, packageManager: 'npm' };
    app.tabs = [];
  });

  it('turns an unsaved tab into a failed pull report, and a failing pull into "failed"', async () => {
    app.tabs = [{ path: '/site/src/content/a.md', name: 'A post', kind: 'markdown', dirty: true, missing: false, saveFailed: false }];
    const unsaved = await pullFromRemote('/site');
    expect([unsaved.outcome, unsaved.ok, unsaved.message]).toEqual(['unsaved', false, 'Save or close A post before pulling. Nothing was pulled.']);
    await expect(startConflicts('/site')).rejects.toThrow('Save or close A post before pulling. Nothing was pulled.');
    expect(fake.callsOf('git_pull')).toEqual([]);
    app.tabs = [];
    fake.fail('git_pull', 'failed to run git: \\\\?\\C:\\x (os error 2)');
    const failed = await pullFromRemote('/site');
    expect([failed.outcome, failed.message]).toEqual(['failed', 'failed to run git: C:\\x (os error 2)']);
    expect(fake.callsOf('git_remote_status').map((c) => c.args.fetch)).toEqual([false]);
  });

  it('names a data form holding unsaved typing like an unsaved tab, and forgets it once it is gone', async () => {
    const form = { unsavedName: 'the ann entry of authors' as string | null };
    const untrack = trackDataForm(form);
    app.tabs = [{ path: '/site/src/content/a.md', name: 'A post', kind: 'markdown', dirty: true, missing: false, saveFailed: false }];
    expect(await saveForGit('pull')).toBe('Save or close A post, the ann entry of authors before pulling. Nothing was pulled.');
    app.tabs = [];
    expect(await saveForGit('publish')).toBe('Save or close the ann entry of authors before publishing. Nothing was published.');
    form.unsavedName = null;
    expect(await saveForGit('pull')).toBeNull();
    form.unsavedName = 'the ann entry of authors';
    untrack();
    expect(await saveForGit('pull')).toBeNull();
    expect(fake.callsOf('git_pull')).toEqual([]);
  });
});
