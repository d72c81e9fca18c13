import { beforeEach, describe, expect, it } from 'vitest';
import type { VaultEntry } from '../../core/client';
import {
  applyImportAlias,
  cleanMediaRef,
  firstImageCandidate,
  forgetImportAliases,
  isMediaReference,
  loadFirstCandidate,
  mediaCandidates,
  parseTsconfigAliases,
  readImportAliases,
  vaultImageList,
  vaultImageMatches,
} from './paths';

const P = '/w/site';
const V = '/w/site/src/content';
const note = `${V}/posts/x.md`;
const input = (src: string, projectRoot: string | null = P, noteAbsPath = note) => ({ src, noteAbsPath, vault: V, projectRoot });

describe('cleanMediaRef', () => {
  it.each([
    ['![[diagram.png|300]]', 'diagram.png'],
    ['[[a b.png]]', 'a b.png'],
    ['  photo%20one.png ', 'photo one.png'],
    ['bad%zz.png', 'bad%zz.png'],
    ['x.png | 200x100', 'x.png'],
  ])('%s → %s', (ref, want) => expect(cleanMediaRef(ref)).toBe(want));
});

describe('mediaCandidates', () => {
  it('climbs from the note above the vault before the vault foldings', () => {
    const c = mediaCandidates(input('../../assets/a.png'));
    expect(c[0]).toBe(`${P}/src/assets/a.png`);
    expect(c.slice(1, 3)).toEqual([`${V}/assets/a.png`, `${P}/public/assets/a.png`]);
  });

  it('lists the whole order of a plain relative name', () => {
    expect(mediaCandidates(input('img/a.png'))).toEqual([
      `${V}/posts/img/a.png`,
      `${V}/img/a.png`,
      `${P}/public/posts/img/a.png`,
      `${P}/posts/img/a.png`,
      `${P}/public/img/a.png`,
      `${P}/img/a.png`,
      `${P}/public/a.png`,
      `${P}/src/assets/a.png`,
      `${P}/src/assets/img/a.png`,
    ]);
  });

  it.each([
    ['/images/a.png', [`${P}/public/images/a.png`, `${P}/images/a.png`, `${P}/src/assets/images/a.png`, `${V}/images/a.png`]],
    ['/assets/a.png', [`${P}/public/assets/a.png`, `${P}/assets/a.png`, `${P}/src/assets/a.png`, `${V}/assets/a.png`]],
    ['/assetsx/a.png', [`${P}/public/assetsx/a.png`, `${P}/assetsx/a.png`, `${P}/src/assets/assetsx/a.png`, `${V}/assetsx/a.png`]],
  ])('site-absolute %s', (src, want) => expect(mediaCandidates(input(src))).toEqual(want));

  it('without a project, only the vault', () => {
    expect(mediaCandidates(input('/images/a.png', null))).toEqual([`${V}/images/a.png`]);
    expect(mediaCandidates(input('a.png', null))).toEqual([`${V}/posts/a.png`, `${V}/a.png`]);
  });

  it('keeps names as written: case is part of the name and a backslash is a name character', () => {
    expect(mediaCandidates(input('Photo.png', null, `${V}/x.md`))).toEqual([`${V}/Photo.png`]);
    expect(mediaCandidates(input('photo.png', null, `${V}/x.md`))).toEqual([`${V}/photo.png`]);
    expect(mediaCandidates(input('a\\b.png', null, `${V}/x.md`))).toEqual([`${V}/a\\b.png`]);
  });

  it('reads a note beside the vault (a vault2 folder) as outside it', () => {
    const c = mediaCandidates({ src: 'a.png', noteAbsPath: `${V}2/n.md`, vault: V, projectRoot: null });
    expect(c).toEqual([`${V}2/a.png`, `${V}/a.png`]);
  });

  it('has no candidates for web links, and refuses to climb to the root', () => {
    expect(mediaCandidates(input('https://x.org/a.png'))).toEqual([]);
    expect(mediaCandidates(input('HTTP://x.org/a.png'))).toEqual([]);
    expect(mediaCandidates({ src: '../../../../../a.png', noteAbsPath: note, vault: V, projectRoot: null })).toEqual([`${V}/a.png`]);
  });
});

describe('firstImageCandidate and media references', () => {
  it.each([
    ['a.png', `${V}/posts/a.png`],
    ['A.SVG', `${V}/posts/A.SVG`],
    ['clip.mp4', null],
    ['https://x.org/a.png', null],
    ['![[d.webp|300]]', `${V}/posts/d.webp`],
  ])('%s → %s', (src, want) => expect(firstImageCandidate(input(src))).toBe(want));

  it.each([
    ['clip.MP4', true],
    ['clip.mp4?t=10', false],
    ['![[talk.pdf|200]]', true],
    ['a.png', false],
    ['song.flac', true],
  ])('media reference %s → %s', (src, want) => expect(isMediaReference(src)).toBe(want));
});

describe('import aliases', () => {
  beforeEach(() => forgetImportAliases());

  const tsconfig = `{
    // the site's aliases
    "compilerOptions": {
      "baseUrl": ".",
      /* "@x/*": ["nope/*"], */
      "paths": {
        "@/*": ["./src/*"],
        "@assets/*": ["src/assets/*",],
        "@bad": ["src/bad"],
        "~/*": ["src/*"],
      },
    },
  }`;

  it('reads a tsconfig with comments and trailing commas, and takes the longest prefix', () => {
    const aliases = parseTsconfigAliases(tsconfig);
    expect(aliases).toEqual([
      { prefix: '@/', folder: 'src/' },
      { prefix: '@assets/', folder: 'src/assets/' },
      { prefix: '~/', folder: 'src/' },
    ]);
    expect(applyImportAlias('@assets/a.png', aliases)).toBe('src/assets/a.png');
    expect(applyImportAlias('@/x.png', aliases)).toBe('src/x.png');
    expect(applyImportAlias('x.png', aliases)).toBeNull();
  });

  it.each([
    ['a base folder', '{"compilerOptions":{"baseUrl":"./app/","paths":{"@i/*":["img/*"]}}}', [{ prefix: '@i/', folder: 'app/img/' }]],
    ['a comma inside a string stays', '{"compilerOptions":{"paths":{"@a,]/*":["a,]/*"]}}}', [{ prefix: '@a,]/', folder: 'a,]/' }]],
    ['bad JSON', '{"compilerOptions": {', []],
    ['no options', '[]', []],
  ])('%s', (_name, text, want) => expect(parseTsconfigAliases(text)).toEqual(want));

  it('reads each root once and a missing file gives none', async () => {
    const reads: string[] = [];
    const read = async (path: string) => {
      reads.push(path);
      if (path.startsWith('/none')) throw new Error('Missing file: tsconfig.json');
      return new TextEncoder().encode(tsconfig);
    };
    expect(await readImportAliases('/p/', read)).toHaveLength(3);
    expect(await readImportAliases('/p', read)).toHaveLength(3);
    expect(await readImportAliases('/none', read)).toEqual([]);
    expect(reads).toEqual(['/p/tsconfig.json', '/none/tsconfig.json']);
  });
});

describe('vault image list and matches', () => {
  const file = (path: string): VaultEntry => ({ name: path.slice(path.lastIndexOf('/') + 1), path, isDir: false, modifiedMs: 0, createdMs: 0 });
  const tree: VaultEntry[] = [
    { name: 'posts', path: `${V}/posts`, isDir: true, modifiedMs: 0, createdMs: 0, children: [file(`${V}/posts/cat.png`), file(`${V}/posts/x.md`)] },
    { name: 'deep', path: `${V}/deep`, isDir: true, modifiedMs: 0, createdMs: 0, children: [file(`${V}/deep/more/Cat.PNG`)] },
    file(`${V}/cat.png`),
    file(`${V}/notes.txt`),
  ];

  it('lists images once per tree object', () => {
    const list = vaultImageList(tree, V);
    expect(list).toEqual(['posts/cat.png', 'deep/more/Cat.PNG', 'cat.png']);
    expect(vaultImageList(tree, V)).toBe(list);
    expect(vaultImageList([...tree], V)).not.toBe(list);
  });

  it('ranks an exact-case match, then the note folder, then shorter paths', () => {
    const list = vaultImageList(tree, V);
    expect(vaultImageMatches('cat.png', note, V, list)).toEqual([`${V}/posts/cat.png`, `${V}/cat.png`, `${V}/deep/more/Cat.PNG`]);
    expect(vaultImageMatches('Cat.PNG', note, V, list)).toEqual([`${V}/deep/more/Cat.PNG`, `${V}/posts/cat.png`, `${V}/cat.png`]);
    expect(vaultImageMatches('![[more/cat.png|200]]', note, V, list)).toEqual([`${V}/deep/more/Cat.PNG`]);
    expect(vaultImageMatches('at.png', note, V, list)).toEqual([]);
  });

  it.each(['', '/cat.png', './cat.png', '../cat.png', 'https://x/cat.png', 'data:cat.png'])('nothing for %j', (ref) =>
    expect(vaultImageMatches(ref, note, V, ['cat.png'])).toEqual([]),
  );
});

describe('loadFirstCandidate', () => {
  it('answers the first success, else the last error', async () => {
    const tried: string[] = [];
    const loader = async (p: string) => {
      tried.push(p);
      if (p !== 'b') throw new Error(`Missing file: ${p}`);
      return p.toUpperCase();
    };
    expect(await loadFirstCandidate(['a', 'b', 'c'], loader)).toBe('B');
    expect(tried).toEqual(['a', 'b']);
    await expect(loadFirstCandidate(['a', 'c'], loader)).rejects.toThrow('Missing file: c');
    await expect(loadFirstCandidate([], loader)).rejects.toThrow('no media candidates');
  });
});
