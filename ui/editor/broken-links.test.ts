import { describe, expect, it } from 'vitest';
import { Text } from '@codemirror/state';
import { codeMaskedText } from './comments';
import { findBrokenLinks, MISSING_ANCHOR, MISSING_PAGE } from './broken-links';

const known = { addresses: new Set(['/blog/first']), prefixes: ['/blog/'] };

function broken(text: string, pages: typeof known | null = known): string[] {
  const masked = codeMaskedText(Text.of(text.split('\n')));
  return findBrokenLinks(text, masked, pages).map((b) => `${text.slice(b.from, b.to)} ${b.title === MISSING_PAGE ? 'page' : 'anchor'}`);
}

describe('broken-link marks', () => {
  it('marks site links to missing pages under a route, and only those', () => {
    const text = [
      '[x](/blog/missing) [p](/blog/2) [n](/blog/a/b) [a](/about) [f](/blog/image.png) [ok](/blog/first/)',
      '![img](/blog/gone) [<b>](</blog/angle>)',
      '[ref]: /blog/old-post "Title"',
      '  [ok]: /blog/first',
    ].join('\n');
    expect(broken(text)).toEqual(['[x](/blog/missing) page', '[<b>](</blog/angle>) page', '[ref]: /blog/old-post "Title" page']);
    // No notes: site links are not tested at all.
    expect(broken('[x](/blog/missing)', null)).toEqual([]);
  });

  it('marks anchors that nothing on the page has, by slug too', () => {
    const text = [
      '# Getting started',
      'Text {#custom} and <div id="box"></div> <a id=\'single\'></a>',
      '[a](#getting-started) [b](#Getting-Started) [c](#nowhere) ![d](#a) [e](#a b)',
      '[f](#custom) [g](#box) [h](#single) [i](#caf%C3%A9) [j](#%E0%A4%A)',
    ].join('\n');
    expect(broken(text)).toEqual(['[c](#nowhere) anchor', '[e](#a b) anchor', '[i](#caf%C3%A9) anchor', '[j](#%E0%A4%A) anchor']);
    expect(broken('# a\n\n[e](#a b)')).toEqual([]);
  });

  it('never marks inside code or front matter', () => {
    const text = ['---', 'link: "[x](/blog/missing)"', '---', '`[x](#nowhere)`', '```', '[x](/blog/missing)', '```', 'end'].join('\n');
    expect(broken(text)).toEqual([]);
  });

  it('words the two tooltips exactly', () => {
    expect(MISSING_PAGE).toBe('No page on your site has this address. It may have been renamed or deleted.');
    expect(MISSING_ANCHOR).toBe('No heading on this page has this anchor, so the link goes nowhere.');
  });
});
