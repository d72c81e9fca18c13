import { describe, expect, it } from 'vitest';
import {
  auditEntry,
  collectExternalLinks,
  composeTitle,
  countSyllables,
  isMessyImageName,
  keywordMatches,
  nakedLinks,
  readingDescription,
  scoreOf,
  type SeoAuditInput,
  type SeoCheck,
} from './seo-audit';

const base: SeoAuditInput = { body: '', frontmatter: {}, slug: 'post', titleField: 'title', descriptionField: '' };
const audit = (over: Partial<SeoAuditInput>) => auditEntry({ ...base, ...over });
const check = (over: Partial<SeoAuditInput>, id: string) => {
  const c = audit(over).checks.find((x) => x.id === id)!;
  return [c.status, c.detail];
};
const words = (n: number, w = 'word') => Array.from({ length: n }, () => w).join(' ');

describe('auditEntry', () => {
  it('always gives the fourteen checks in order with their weights', () => {
    const a = audit({});
    expect(a.checks.map((c) => `${c.id}:${c.weight}`)).toEqual([
      'title:10', 'description:5', 'keyword-title:3', 'keyword-description:3', 'keyword-intro:3', 'keyword-slug:1',
      'keyword-density:3', 'content-length:3', 'heading-hierarchy:3', 'alt-text:5', 'image-filenames:1', 'naked-links:1',
      'internal-links:10', 'reading-level:3',
    ]);
    expect(a.mapping).toEqual({ titleField: 'title', descriptionField: '', keywordField: '', slug: 'post' });
  });

  it.each([
    ['a'.repeat(30), 'pass', 'Good title length: 30 characters.'],
    ['a'.repeat(60), 'pass', 'Good title length: 60 characters.'],
    ['a'.repeat(29), 'warn', 'Title too short: 29 characters. Aim for 30 to 60.'],
    ['a'.repeat(61), 'warn', 'Title too long: 61 characters. Aim for 30 to 60.'],
    [`"${'a'.repeat(60)}"`, 'pass', 'Good title length: 60 characters.'],
    [` '${'a'.repeat(30)}' `, 'pass', 'Good title length: 30 characters.'],
    [['a list'], 'fail', 'No title field found. Add a title of 30 to 60 characters.'],
  ])('title %j', (title, status, detail) => expect(check({ frontmatter: { title } }, 'title')).toEqual([status, detail]));

  it('measures the composed title and says so', () => {
    const a = audit({ frontmatter: { title: 'Hello' }, composedTitle: ' Hello | Site ' });
    expect(a.checks[0].detail).toBe('Title too short: 12 characters (as "Hello | Site"). Aim for 30 to 60.');
    expect(a.composedTitle).toBe('Hello | Site');
    expect(audit({ frontmatter: { title: 'Hello' }, composedTitle: 'Hello' }).checks[0].detail).toBe('Title too short: 5 characters. Aim for 30 to 60.');
    expect(audit({ composedTitle: 'X | Site' }).composedTitle).toBe('');
  });

  it.each([
    ['', {}, 'na', 'No description field configured. Map one in Settings → Content if this theme has one.'],
    ['description', { description: ['a', 'b'] }, 'fail', 'No description field found. Add a description of 120 to 160 characters.'],
    ['summary', {}, 'fail', 'No summary field found. Add a description of 120 to 160 characters.'],
    ['description', { description: 'd'.repeat(119) }, 'warn', 'Description too short: 119 characters. Aim for 120 to 160.'],
    ['description', { description: 'd'.repeat(161) }, 'warn', 'Description too long: 161 characters. Aim for 120 to 160.'],
    ['description', { description: 'd'.repeat(160) }, 'pass', 'Good description length: 160 characters.'],
  ])('description field %j of %j', (descriptionField, frontmatter, status, detail) =>
    expect(check({ descriptionField, frontmatter }, 'description')).toEqual([status, detail]),
  );

  it.each([[['astro']], [true], ['null'], ['  UNDEFINED ']])('a keyword of %j leaves the five keyword checks unchecked', (keyword) => {
    const a = audit({ frontmatter: { title: 'Astro', keyword }, keywordField: 'keyword', body: 'astro astro' });
    const kw = a.checks.filter((c) => c.id.startsWith('keyword-'));
    expect(kw.map((c) => [c.status, c.detail])).toEqual(Array(5).fill(['na', 'No keyword defined in frontmatter.']));
    // Unchecked rows do not count: title warn 5 of 10 + content warn 1.5 + headings 3 + naked 1 + reading 3.
    expect(a.score).toBe(Math.floor(40 + (60 * 13.5) / 20 + 0.5));
  });

  it('names no keyword field when none is configured', () =>
    expect(check({}, 'keyword-slug')).toEqual(['na', 'No keyword field configured.']));

  it.each([
    ['CMS built for Astro', 'Astro CMS', true],
    ['CMS', 'CM', true],
    ['CMSes for Astro', 'CMS Astro', false],
    ['built-for astro', 'for', true],
    ['anything', '  ', false],
  ])('%j matches %j: %s', (text, kw, want) => expect(keywordMatches(text, kw)).toBe(want));

  it('reads every keyword check against title, description, opening and slug', () => {
    const a = audit({
      frontmatter: { title: 'CMS built for Astro', description: 'Nothing here', kw: 'Astro CMS' },
      keywordField: 'kw',
      descriptionField: 'description',
      slug: 'my-astro-cms-guide',
      body: "import X from './x.astro';\n\n## Setup\n\nAn Astro CMS for writers.\n",
    });
    expect(a.checks.slice(2, 6).map((c) => [c.status, c.detail])).toEqual([
      ['pass', '"Astro CMS" found in title.'],
      ['warn', '"Astro CMS" not found in description. Include your target keyword in the description.'],
      ['pass', '"Astro CMS" appears early in the content.'],
      ['pass', '"Astro CMS" found in slug.'],
    ]);
    expect(check({ frontmatter: { kw: 'Astro' }, keywordField: 'kw', slug: 'Post', body: '# Intro\n\n> Astro quote\n\nText.' }, 'keyword-intro')).toEqual([
      'warn',
      '"Astro" not found in the first heading or opening paragraph. Work it in early.',
    ]);
    expect(check({ frontmatter: { kw: 'Astro' }, keywordField: 'kw', slug: 'post' }, 'keyword-slug')).toEqual([
      'warn',
      '"Astro" not found in slug "post". Include your target keyword in the file name.',
    ]);
  });

  it.each([
    ['the title counts: 1 of 100', { title: 'Astro' }, words(99), 'pass', 'Good keyword density: 1.0%.'],
    ['none in 200', {}, words(200), 'warn', 'Density too low: 0.0% (0 of 200 words). Aim for 1% to 2%.'],
    ['stuffed', {}, `**Astro**, ${words(9)}`, 'warn', 'Density too high: 10.0%. Aim for 1% to 2% to avoid keyword stuffing.'],
    ['code is not content', {}, '```\nastro\n```', 'na', 'Not enough content for keyword density analysis.'],
  ])('density: %s', (_n, fm, body, status, detail) =>
    expect(check({ frontmatter: { ...fm, kw: 'astro' }, keywordField: 'kw', body }, 'keyword-density')).toEqual([status, detail]),
  );

  it.each([
    ['# A\n### B', 'T', 'warn', '"B" (H3) skips a level after H1.'],
    ['## A\n# B', 'T', 'warn', '"B" (H1) appears after H2; H1 should come first.'],
    ['## Only', 'T', 'pass', 'Heading structure is correct.'],
    ['## Only', '', 'warn', 'No H1 heading and no title field; add one or the other.'],
    ['# A\n# B', 'T', 'warn', '2 H1 headings found; use exactly one.'],
    ['```\n# not\n```\ntext', '', 'pass', 'No headings in this note; nothing to flag.'],
  ])('headings of %j (title %j)', (body, title, status, detail) =>
    expect(check({ body, frontmatter: title ? { title } : {} }, 'heading-hierarchy')).toEqual([status, detail]),
  );

  it.each([
    ['![300](a.png)', 'fail', '1 of 1 image missing alt text: a.png.'],
    ['![[photo.png|A cat|300]]', 'pass', 'All 1 image has alt text.'],
    ['![[diagram.pdf]]', 'na', 'No images in this note.'],
    ['```\n![](x.png)\n```', 'na', 'No images in this note.'],
    ['![a](1.png) <img src="2.png" alt={"two"}> <img src=\'3.png\' alt=""> ![](4.png "t") ![[5.png]] ![](6.png)', 'fail', '4 of 6 images missing alt text: 4.png, 6.png, 5.png, and more.'],
    ['![A](a.png) <img alt="B" src="b.png">', 'pass', 'All 2 images have alt text.'],
  ])('alt text of %j', (body, status, detail) => expect(check({ body }, 'alt-text')).toEqual([status, detail]));

  it.each(['IMG_1234.jpg', 'Screenshot 2024-01-01.png', 'image-2.png', '3f9a2b7c.webp', 'my%20cat.png', 'pasted-image.png', 'photo.jpg'])(
    '%s is messy',
    (name) => expect(isMessyImageName(name)).toBe(true),
  );
  it.each(['sunset-over-lake.png', 'imagery-of-rome.png', 'face.png'])('%s is not messy', (name) => expect(isMessyImageName(name)).toBe(false));

  it.each([
    ['![x](a.png)', 'warn', 'A filename is outside 5 to 50 characters: a.png.'],
    ['![x](IMG_.png) ![y](/img/IMG_1234.jpg)', 'warn', 'Generic or messy filenames: IMG_.png, IMG_1234.jpg. Use descriptive kebab-case names.'],
    [
      '![](Screenshot%202024-01-01.png) ![](image-2.png) ![](3f9a2b7c.webp) ![](img_9.png) ![](ab.png) ![](cd.png) ![](ef.png)',
      'warn',
      'Generic or messy filenames: Screenshot 2024-01-01.png, image-2.png, 3f9a2b7c.webp, and more. Use descriptive kebab-case names. 3 filenames are outside 5 to 50 characters: ab.png, cd.png, and more.',
    ],
    ['![x](https://cdn.example/a.png)', 'na', 'No local images in this note.'],
    ['![x](./sunset-over-lake.png)', 'pass', 'All image filenames look descriptive.'],
  ])('file names of %j', (body, status, detail) => expect(check({ body }, 'image-filenames')).toEqual([status, detail]));

  it('a fence-only body has no words and no reading level', () => {
    const over = { body: '```js\nconst a = 1. Two. Three.\n```\n' };
    expect(check(over, 'content-length')).toEqual(['warn', 'Content too short: 0 words. Aim for at least 300.']);
    expect(check(over, 'reading-level')).toEqual(['na', 'No readable content found for reading level analysis.']);
  });

  it.each([
    [undefined, 'na', 'Requires a vault-wide link index; not checked yet.'],
    [0, 'pass', 'All internal links resolve.'],
    [1, 'warn', '1 unresolved internal link. Fix or remove it so readers are not sent nowhere.'],
    [2, 'fail', '2 unresolved internal links. Fix or remove them so readers are not sent nowhere.'],
  ])('%s broken internal links', (brokenInternalLinks, status, detail) =>
    expect(check({ brokenInternalLinks }, 'internal-links')).toEqual([status, detail]),
  );

  it('warns of a hard reading level and counts bare links', () => {
    const hard = 'Incomprehensibilities characterising institutionalisation notwithstanding, organisational considerations proliferate.';
    expect(check({ body: hard }, 'reading-level')[0]).toBe('warn');
    expect(check({ body: hard }, 'reading-level')[1]).toMatch(/^Reading level too high: \d+\.\d \(Very difficult to read\)\. Consider/);
    expect(check({ body: 'See https://a.b and http://c.d.' }, 'naked-links')).toEqual(['warn', '2 bare URLs found. Convert to [link text](url) format.']);
    expect(check({ body: '[a](https://a.b)' }, 'naked-links')).toEqual(['pass', 'No naked links found.']);
  });

  it('scores a bare untitled note 59 and lists its external links', () => {
    const a = audit({});
    expect(a.checks.filter((c) => c.status !== 'na').map((c) => `${c.id}:${c.status}`)).toEqual([
      'title:fail', 'content-length:warn', 'heading-hierarchy:pass', 'naked-links:pass',
    ]);
    expect(a.score).toBe(59);
    expect(audit({ body: 'x [a](https://a.b/1) <https://a.b/2> https://a.b/1' }).externalLinks).toEqual(['https://a.b/1', 'https://a.b/2']);
  });

  it('scores 40 when every counted check fails and 100 when all pass', () => {
    const c = (status: SeoCheck['status'], weight: number): SeoCheck => ({ id: '', label: '', status, detail: '', weight });
    expect(scoreOf([c('fail', 10), c('fail', 3), c('na', 5)])).toBe(40);
    expect(scoreOf([c('pass', 10), c('na', 5)])).toBe(100);
    // 40 + 60 × 0.5 ÷ 4 = 47.5 rounds up.
    expect(scoreOf([c('warn', 1), c('fail', 3)])).toBe(48);
  });
});

describe('helpers', () => {
  it.each([
    ['T', { template: '%s | Site | %s' }, 'T | Site | T'],
    [' T ', { template: 'no marker', prefix: 'P: ', suffix: ' | S' }, 'P: T | S'],
    ['T', { suffix: ' | S' }, 'T | S'],
    ['T', {}, 'T'],
    ['  ', { template: '%s | Site' }, ''],
  ])('composeTitle(%j, %j)', (title, parts, want) => expect(composeTitle(title, parts)).toBe(want));

  it.each([
    ['(see https://a.b/x).', ['https://a.b/x']],
    ['https://a.b/x and again https://a.b/x!', ['https://a.b/x']],
    ['`https://code.b` and\n```\nhttps://fence.b\n```\n', []],
    ['a bare https:// and https://."', []],
    ['<a href="https://h.b/1">x</a> <img src=\'http://s.b/2.png\'>', ['https://h.b/1', 'http://s.b/2.png']],
    ['[x](HTTPS://Up.b/p "title") <https://auto.b>', ['HTTPS://Up.b/p', 'https://auto.b']],
  ])('collectExternalLinks(%j)', (body, want) => expect(collectExternalLinks(body)).toEqual(want));

  it.each([
    ['HTTPS://x.b', []],
    ['<https://auto.b> [t](https://l.b) ![i](https://i.b/p.png)', []],
    ['[ref]: https://ref.b "T"\n   [r2]: https://ref2.b', []],
    ['https://web.archive.org/web/20200101000000/https://a.b https://archive.ph/AbC12 https://archive.today/2024.01.02-030405/https://x.b', []],
    ['https://web.archive.org/about and https://plain.b/x', ['https://web.archive.org/about', 'https://plain.b/x']],
    ['<a href = "https://h.b">h</a> raw https://r.b)', ['https://r.b']],
  ])('nakedLinks(%j)', (body, want) => expect(nakedLinks(body)).toEqual(want));

  it.each([
    ['', 0], ['a', 1], ['cake', 1], ['reading', 2], ['rhythm', 1], ['123', 0], ['The', 1], ['beautiful', 3],
  ])('countSyllables(%j) = %d', (w, n) => expect(countSyllables(w)).toBe(n));

  it.each([
    [6, 'Very easy to read'], [6.01, 'Easy to read'], [9, 'Easy to read'], [12, 'Moderately easy to read'],
    [15, 'Moderately difficult to read'], [18, 'Difficult to read'], [18.01, 'Very difficult to read'],
  ])('grade %d reads "%s"', (g, d) => expect(readingDescription(g)).toBe(d));

  it('stays linear on a long line of unclosed marks', () => {
    const line = '[](<`'.repeat(40_000);
    const a = audit({ body: line });
    expect(a.checks).toHaveLength(14);
  });
});
