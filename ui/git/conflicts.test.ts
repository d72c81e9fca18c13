import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { trackDataForm } from '../data/open-forms';
import {
  canFinish,
  composeChosenText,
  conflictDisplayName,
  disagreementCount,
  keepsBothOffered,
  pullFromRemote,
  refusedResolution,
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
  unreadable: [],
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

describe('data files', () => {
  // Two places: the one adds a key that the other one's "mine" side adds too.
  const json = file({
    path: 'src/data/authors.json',
    mine: '[{\n"bio": "trains",\n"name": "Ann",\n"x": 1\n}]\n',
    theirs: '[{\n"name": "Ann L.",\n"bio": "ferries",\n"x": 1\n}]\n',
    working:
      '[{\n<<<<<<< HEAD\n=======\n"name": "Ann L.",\n>>>>>>> theirs\n<<<<<<< HEAD\n"bio": "trains",\n"name": "Ann",\n=======\n"bio": "ferries",\n>>>>>>> theirs\n"x": 1\n}]\n',
  });
  const regions = splitConflictRegions(json.working, 'merge');

  it('offers Keep both only where the file would still read, the other places as chosen', () => {
    expect([0, 1].map((n) => keepsBothOffered(json, regions, [], n))).toEqual([false, false]);
    expect(keepsBothOffered(json, regions, [undefined, 'theirs'], 0)).toBe(true);
    expect(keepsBothOffered(file(), splitConflictRegions(file().working, 'merge'), [], 0)).toBe(true);
    const yaml = file({
      path: 'src/data/tags.yml',
      mine: 'astro:\n  color: red\n',
      theirs: 'astro:\n  color: blue\n',
      working: 'astro:\n<<<<<<< HEAD\n  color: red\n=======\n  color: blue\n>>>>>>> theirs\n',
    });
    expect(keepsBothOffered(yaml, splitConflictRegions(yaml.working, 'merge'), [], 0)).toBe(false);
  });

  it('refuses a composed text that would not read, and lets sides and other files through', () => {
    const both = state([json, file()]);
    const chosen = (picks: ('mine' | 'theirs')[]) =>
      resolutionsFor(both, { [json.path]: 'edit', [file().path]: 'edit' }, { [json.path]: picks, [file().path]: ['both'] });
    expect(refusedResolution(both, chosen(['theirs', 'mine']))).toBe(
      'src/data/authors.json would not be valid JSON with these choices: "name" appears twice in one object.',
    );
    expect(refusedResolution(both, chosen(['mine', 'theirs']))).toBeNull();
    expect(refusedResolution(both, resolutionsFor(both, { [json.path]: 'mine', [file().path]: 'theirs' }, {}))).toBeNull();
    // A file that was no strict data on either side, as a config with comments, is not judged.
    const commented = file({ path: 'tsconfig.json', mine: '{ // a\n}\n', theirs: '{ // b\n}\n' });
    expect(refusedResolution(state([commented]), [{ path: commented.path, content: '{ // a\n// b\n' }])).toBeNull();
  });
});

describe('keeping both sides where the site still reads the file', () => {
  const conflict = (path: string, top: string, mine: string, theirs: string, tail: string) =>
    file({ path, mine: top + mine + tail, theirs: top + theirs + tail, working: `${top}<<<<<<< HEAD\n${mine}=======\n${theirs}>>>>>>> theirs\n${tail}` });
  const cases = [
    ['a note whose sides set one key', conflict('src/content/blog/a.md', '---\ntitle: T\n', 'description: mine\n', 'description: theirs\n', '---\nBody\n'), null],
    ['a note whose sides add tags', conflict('src/content/blog/a.md', '---\ntags:\n', '  - trains\n', '  - ferries\n', '---\nBody\n'), '---\ntags:\n  - trains\n  - ferries\n---\nBody\n'],
    ['a body line of a note', conflict('src/content/blog/a.mdx', '---\ntitle: T\n---\n', 'mine\n', 'theirs\n', ''), '---\ntitle: T\n---\nmine\ntheirs\n'],
    [
      'a JSON list to which each side added an entry',
      conflict('src/data/people.json', '[\n  { "id": "ann" },\n', '  { "id": "bo" }\n', '  { "id": "cy" }\n', ']\n'),
      '[\n  { "id": "ann" },\n  { "id": "bo" },\n  { "id": "cy" }\n]\n',
    ],
    [
      'a JSON map to which each side added a key',
      conflict('src/data/tags.json', '{\n  "a": 1,\n', '  "b": 2\n', '  "c": 3\n', '}\n'),
      '{\n  "a": 1,\n  "b": 2,\n  "c": 3\n}\n',
    ],
    ['a JSON list whose sides changed one entry', conflict('src/data/people.json', '[\n', '  { "id": "ann", "name": "A" }\n', '  { "id": "ann", "name": "Ann" }\n', ']\n'), null],
    ['a YAML list whose sides changed one entry', conflict('src/data/people.yaml', '', '- id: ann\n  name: A\n', '- id: ann\n  name: Ann\n', ''), null],
    ['a YAML list to which each side added an entry', conflict('src/data/people.yaml', '- id: ann\n', '- id: bo\n', '- id: cy\n', ''), '- id: ann\n- id: bo\n- id: cy\n'],
  ] as const;

  it.each(cases)('%s', (_name, f, kept) => {
    const regions = splitConflictRegions(f.working, 'merge');
    expect(keepsBothOffered(f, regions, [], 0)).toBe(kept !== null);
    const s = state([f]);
    const resolutions = resolutionsFor(s, { [f.path]: 'edit' }, { [f.path]: ['both'] });
    if (kept !== null) {
      expect(resolutions).toEqual([{ path: f.path, content: kept }]);
      expect(refusedResolution(s, resolutions)).toBeNull();
    } else expect(refusedResolution(s, resolutions)).not.toBeNull();
  });

  it('names what would break the site', () => {
    const refusal = ([, f]: (typeof cases)[number]) => refusedResolution(state([f]), resolutionsFor(state([f]), { [f.path]: 'edit' }, { [f.path]: ['both'] }));
    expect(refusal(cases[0])).toBe('The front matter of src/content/blog/a.md would not be valid YAML with these choices: description appears twice in one mapping.');
    expect(refusal(cases[5])).toBe('src/data/people.json would hold two entries with the id "ann" with these choices, and the site keeps only one of them.');
  });

  it('judges no note whose front matter did not read before', () => {
    const broken = conflict('src/content/blog/a.md', '---\ntitle: [T\n', 'description: mine\n', 'description: theirs\n', '---\nBody\n');
    expect(keepsBothOffered(broken, splitConflictRegions(broken.working, 'merge'), [], 0)).toBe(true);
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
