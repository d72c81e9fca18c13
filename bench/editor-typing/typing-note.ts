// The generated notes the typing figures and the typing profile type in.
import { changelog } from '../../tests/e2e/support/changelog';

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

/// A changelog as long as the real ones that are slow to type in (about 830 KB): some 1,450
/// release headings, 5,900 list items with links, code spans and pull-request references,
/// tables, fences and callouts.
export const changelogNote = () => changelog({ lines: 20_000 }).text;

// An MDX note: twenty imports, then the mixed block with a component every ten lines (a block
// with content, a self-closing one, an inline one) and expressions in braces.
export function mdxNote(lines: number): string {
  const imports = Array.from({ length: 20 }, (_, i) => `import C${i} from '~/components/C${i}.astro';`);
  const block = [
    '## Section {n}',
    'A paragraph with **strong**, an expression {props.count * {n}} and a [link](page-{n}.md).',
    '',
    '<C1 title="Card {n}" open data={{ n: {n} }}>',
    '  Inside the card with *emphasis* and <C2 label="x" /> inline.',
    '</C1>',
    '',
    '- an item {n}',
    '- another item',
    '',
    '<C3 src="./pic-{n}.png" alt="Picture {n}" />',
    '',
    '{/* a comment {n} */}',
    'More prose after the comment, long enough to wrap on a narrow window.',
    '',
    '```js',
    'const x = {n};',
    '```',
    '',
    'A closing paragraph.',
  ];
  const out = [...imports, ''];
  for (let i = 0; out.length < lines; i++) for (const l of block) if (out.length < lines) out.push(l.replaceAll('{n}', String(i)));
  return out.join('\n');
}

/// Where the keys go in `text` at 'middle': the middle of a line of the generated note's block
/// halfway down, or in a changelog, the start of the first list item's words past halfway.
export function typingPosition(text: string, where: 'middle' | 'end'): number {
  if (where === 'end') return text.length;
  const half = Math.floor(text.length / 2);
  const paragraph = text.indexOf('A paragraph', half);
  return paragraph >= 0 ? paragraph + 12 : text.indexOf('\n- ', half) + 3;
}
