import { describe, expect, it } from 'vitest';
import { defaultImageGridRules, normaliseMedia, parseImageGridStylesheet, readImageGridRules } from './image-grid-rules';

const css = (text: string) => parseImageGridStylesheet(text, false);

describe('parseImageGridStylesheet', () => {
  it.each([
    ['repeat with nested tracks', '.image-grid-3 { grid-template-columns: repeat(3, minmax(0, 1fr)); }', [{ count: 3, columns: 3, media: '' }]],
    ['em breakpoint', '@media (min-width: 48em) { .prose .image-grid-4 { grid-template-columns: 1fr 1fr 1fr 1fr } }', [{ count: 4, columns: 4, media: '(min-width: 768px)' }]],
    ['@apply with a breakpoint', '.image-grid-3 { @apply grid gap-2 grid-cols-2 md:grid-cols-3; }', [
      { count: 3, columns: 2, media: '' },
      { count: 3, columns: 3, media: '(min-width: 768px)' },
    ]],
    ['hover selector', '.image-grid-2:hover { grid-template-columns: 1fr 1fr }', []],
    ['auto-fill', '.image-grid-5 { grid-template-columns: repeat(auto-fill, minmax(8rem, 1fr)) }', []],
    ['thirteen tracks', `.image-grid-6 { grid-template-columns: ${'1fr '.repeat(13)} }`, []],
    ['repeat among tracks', '.image-grid-6 { grid-template-columns: [a] 2fr repeat(2, 1fr 1fr) [b] }', [{ count: 6, columns: 5, media: '' }]],
    ['orientation media', '@media (orientation: landscape) { .image-grid-2 { grid-template-columns: 1fr 1fr } }', []],
    ['comma media', '@media screen, print { .image-grid-2 { grid-template-columns: 1fr 1fr } }', []],
    ['image-grid-10 is not a count', '.image-grid-10 { grid-template-columns: 1fr }', []],
    ['only in a comment', '/* .image-grid-3 { grid-template-columns: 1fr 1fr 1fr } */ .x { color: red }', []],
    ['nested in a layer and a rule', '@layer base { .prose { & .image-grid-2 { grid-template-columns: 1fr 1fr !important } } }', [{ count: 2, columns: 2, media: '' }]],
    ['width range media', '@media screen and (width >= 1024px) { .image-grid-4 { grid-template-columns: repeat(2, 1fr) } }', [{ count: 4, columns: 2, media: '(min-width: 1024px)' }]],
    ['a base rule and a rem breakpoint', '.image-grid-3 { grid-template-columns: repeat(3, 1fr) } @media (min-width: 40rem) { .image-grid-3 { grid-template-columns: 1fr 1fr } }', [
      { count: 3, columns: 3, media: '' },
      { count: 3, columns: 2, media: '(min-width: 640px)' },
    ]],
    ['@apply without grid', '.image-grid-2 { @apply grid-cols-1 md:grid-cols-2; }', [
      { count: 2, columns: 1, media: '' },
      { count: 2, columns: 2, media: '(min-width: 768px)' },
    ]],
  ])('%s', (_, text, rules) => {
    expect(css(text).rules).toEqual(rules);
  });

  it('reads ratio and fit only for images under the bare grid class', () => {
    expect(css('.image-grid img { aspect-ratio: 4/3; object-fit: contain }')).toEqual({ rules: [], aspectRatio: '4 / 3', fit: 'contain' });
    expect(css('.image-grid-2 img { aspect-ratio: 4/3; object-fit: contain }')).toEqual({ rules: [], aspectRatio: null, fit: null });
    expect(css('.image-grid > picture { aspect-ratio: 1.5 } .image-grid img { aspect-ratio: auto }').aspectRatio).toBeNull();
    expect(css('@media print { .image-grid img { aspect-ratio: 4/3; object-fit: contain } }')).toEqual({ rules: [], aspectRatio: null, fit: null });
  });

  it('drops SCSS line comments but keeps URLs', () => {
    const text = '// .image-grid-2 { grid-template-columns: 1fr 1fr }\n.image-grid-3 { background: url(https://x/y); grid-template-columns: 1fr 1fr 1fr }';
    expect(parseImageGridStylesheet(text, true).rules).toEqual([{ count: 3, columns: 3, media: '' }]);
  });
});

describe('readImageGridRules', () => {
  it('falls back to the defaults when no sheet gives a rule', () => {
    const sheets = [{ path: '/site/src/a.css', text: '/* image-grid-3 */ .image-grid img { object-fit: fill }' }];
    expect(readImageGridRules(sheets, true)).toEqual(defaultImageGridRules(true));
    expect(defaultImageGridRules().rules.map((r) => r.columns)).toEqual([2, 3, 2, 3, 3]);
  });

  it('joins rules in file order and keeps the first source and the last ratio', () => {
    const out = readImageGridRules(
      [
        { path: '/site/src/a.css', text: '.image-grid-2 { grid-template-columns: 1fr 1fr } .image-grid img { aspect-ratio: 1 }' },
        { path: '/site/src/b.scss', text: '.image-grid-3 { grid-template-columns: 1fr 1fr 1fr } .image-grid img { aspect-ratio: 16 / 9 }' },
      ],
      false,
      '/site',
    );
    expect(out).toEqual({
      rules: [{ count: 2, columns: 2, media: '' }, { count: 3, columns: 3, media: '' }],
      aspectRatio: '16 / 9',
      fit: 'cover',
      source: 'src/a.css',
      skipsSized: false,
    });
  });
});

it.each([
  ['screen and (max-width: 40rem)', '(max-width: 640px)'],
  ['only screen', ''],
  ['', null],
  ['(min-width: 10vw)', null],
])('normaliseMedia(%j)', (c, want) => {
  expect(normaliseMedia(c)).toBe(want);
});
