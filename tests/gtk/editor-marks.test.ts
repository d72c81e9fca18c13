// The editor's underlines in the desktop window's web view: the dotted one under syntax the site
// does not render, and an abbreviation's. WebKitGTK keeps only the line of a `text-decoration`
// shorthand that also names a style or a colour, so these must reach it as drawn lines.
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

describe('underlines in the desktop editor', () => {
  it('draws the unrendered-syntax and abbreviation underlines with their style', async () => {
    app = await startDesktop({ startPage: 'harness/editor.html' });
    const a = app;
    await until(() => a.js<string>(`return document.documentElement.dataset.harness ?? ''`), (s) => s === 'ready');
    await a.js(`
      wxHarness.dialect(['highlights']);
      wxHarness.open('/v/marks.md', 'A ==highlight== and <abbr title="HyperText">HTML</abbr> here.\\n\\nend');
      wxHarness.mode('live');
      wxHarness.goToPosition(${'A ==highlight== and <abbr title="HyperText">HTML</abbr> here.\n\nend'.length});
      return null;`);
    const styles = await until(
      () =>
        a.js<string[][]>(`
          return ['.cm-wx-unrendered', '.wx-ihtml-abbr'].map((sel) => {
            const el = document.querySelector(sel);
            if (!el) return [];
            const s = getComputedStyle(el);
            return [s.textDecorationLine, s.textDecorationStyle];
          });`),
      (found) => found.every((s) => s.length > 0),
    );
    expect(styles).toEqual([
      ['underline', 'dotted'],
      ['underline', 'dotted'],
    ]);
  });
});
