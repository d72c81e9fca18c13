// @vitest-environment jsdom
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeEach, describe, expect, it } from 'vitest';
import { unpackNpmPack } from '../../tests/support/npm_fixtures';
import { installFakeBridge, type FakeBridge } from './testing/fake-bridge';
import { app } from './state.svelte';
import { cleanIconMarkup, loadStarlightIcons, parseStarlightIcons, starlightIconCss, starlightIconMarkup } from './starlight-icons';

describe('the icon table parser', () => {
  it('reads quoted and plain keys, skips values without markup, lets a later duplicate win and ends at the table', () => {
    const text = [
      "import x from './x';",
      "const other = { 'no': '<path/>' };",
      'export const BuiltInIcons = {',
      "\t'up-caret':",
      "\t\t'<path d=\"m1 2\"/>',",
      "\t'seti:json': '<path d=\"j\"/>',",
      "\tplain: '<circle r=\"2\"/>',",
      "\tnotMarkup: 'just text',",
      "\tplain: '<rect width=\"3\"/>',",
      '};',
      "export const After = { late: '<path/>' };",
    ].join('\n');
    expect([...parseStarlightIcons(text)]).toEqual([
      ['up-caret', '<path d="m1 2"/>'],
      ['seti:json', '<path d="j"/>'],
      ['plain', '<rect width="3"/>'],
    ]);
    expect(parseStarlightIcons("const Icons = { a: '<path/>' };").size).toBe(0);
  });

  it.each([
    ['<path d="m1"/><script>alert(1)</script>', 'script'],
    ['<path d="m1" onload="alert(1)"/>', 'onload'],
    ['<image href="https://x.test/a.png"/><path d="m1"/>', 'x.test'],
  ])('cleans %j so that %j is not in the image', (markup, banned) => {
    const cleaned = cleanIconMarkup(markup);
    expect(cleaned).toContain('<path');
    expect(cleaned).not.toContain(banned);
  });
});

describe('loading the icons of a project', () => {
  const P = '/home/u/site';
  let fake: FakeBridge;
  let files: Map<string, string>;

  beforeEach(() => {
    fake = installFakeBridge();
    files = new Map();
    app.contentRoot = `${P}/src/content`;
    app.project = { root: P } as never;
    app.themeFamily = 'starlight';
    fake.answer('read_file_bytes', (a: Record<string, unknown>) => {
      const text = files.get(a.path as string);
      if (text === undefined) throw new Error('No such file or directory (os error 2)');
      return Array.from(new TextEncoder().encode(text));
    });
  });
  afterEach(() => {
    app.contentRoot = null;
    app.project = null;
    app.themeFamily = 'unknown';
  });

  it('reads no file for a theme that is not Starlight, and empties the table', async () => {
    files.set(`${P}/node_modules/@astrojs/starlight/components/Icons.ts`, "export const BuiltInIcons = {\n a: '<path/>',\n};");
    expect(await loadStarlightIcons(P)).toBe(true);
    app.themeFamily = 'unknown';
    expect(await loadStarlightIcons(P)).toBe(false);
    expect(starlightIconMarkup('a')).toBeNull();
    expect(fake.callsOf('read_file_bytes')).toHaveLength(2);
  });

  it('uses components/Icons.ts when only it is there, as a clean data-URL image', async () => {
    files.set(`${P}/node_modules/@astrojs/starlight/components/Icons.ts`, "export const BuiltInIcons = {\n star: '<path d=\"s\" onclick=\"x()\"/><script>x()</script>',\n};");
    expect(await loadStarlightIcons(P)).toBe(true);
    const css = decodeURIComponent(starlightIconCss('star')!);
    expect(css).toMatch(/^url\("data:image\/svg\+xml,<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="0 0 24 24" fill="black"><path d="s"><\/path><\/svg>"\)$/);
    expect(starlightIconCss('missing')).toBeNull();
  });

  describe('the real theme package', () => {
    let work: string;
    afterAll(() => work && rmSync(work, { recursive: true, force: true }));

    it('gives a non-empty table of markup', async () => {
      work = mkdtempSync(join(tmpdir(), 'wexa-icons-'));
      const pkg = await unpackNpmPack('@astrojs/starlight', join(work, 'starlight'));
      for (const rel of ['components-internals/Icons.ts', 'components/Icons.ts']) {
        try {
          files.set(`${P}/node_modules/@astrojs/starlight/${rel}`, readFileSync(join(pkg, rel), 'utf8'));
        } catch {
          // The package keeps its table in one of the two.
        }
      }
      const table = parseStarlightIcons([...files.values()][0]);
      expect(table.size).toBeGreaterThan(50);
      for (const markup of table.values()) expect(markup).toContain('<');
      expect(await loadStarlightIcons(P)).toBe(true);
      expect(starlightIconMarkup('right-caret')).toContain('<path');
    }, 60_000);
  });
});
