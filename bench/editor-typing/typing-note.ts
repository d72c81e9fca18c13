// The generated note the typing figures and their profile type into.

// Blocks of 39 lines: headings, emphasis, code, links, images, quotes and callouts (one folded),
// lists and tasks, rules, footnotes, link directives, a ::: box, a GitHub card, comments, a
// framed fence, a table, an HTML block, and a highlight and heading id the site does not render
// (so they carry unrendered marks). Every section but the one typed in is folded.
export function note(lines: number): string {
  const block = [
    '## Section heading {n}',
    'A paragraph with **strong**, *emphasis*, ~~struck~~, `code` and a [link](page-{n}.md "title").',
    'Another line with an image ![alt](pic-{n}.png), a footnote[^{n}] and %%a comment%% inside.',
    '',
    '> A quoted line with *emphasis* and a [[Wiki page]].',
    '> [!note] A callout title',
    '',
    '> [!tip]- A folded callout',
    '> Its hidden body.',
    '',
    ':::caution[Box {n}]',
    'Inside the box with **bold**.',
    ':::',
    '::github{repo="owner/repo-{n}"}',
    '- first item with **bold**',
    '  - nested item',
    '- [ ] a task item',
    '1. numbered item',
    '',
    '***',
    '',
    'See :link[the docs]{id=https://example.com/docs/{n}} for more.',
    '```js title="app-{n}.js" showLineNumbers {2} ins={3}',
    'const x = {n};',
    'const y = x + 1;',
    'console.log(y);',
    '```',
    '| a | b |',
    '|---|---|',
    '| 1 | [c](c.md) |',
    '',
    '<div class="box">',
    '<p>An HTML block with <kbd>K</kbd> &amp; more.</p>',
    '</div>',
    '',
    'Marked ==text== and a heading id below the site does not render.',
    '### Anchored {#id-{n}}',
    '',
  ];
  const out: string[] = [];
  for (let i = 0; out.length < lines; i++) for (const l of block) if (out.length < lines) out.push(l.replaceAll('{n}', String(i)));
  return out.join('\n');
}
