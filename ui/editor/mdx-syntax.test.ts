import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { mdxSyntax, readJsxTag } from './mdx-syntax';
import { inCodePlace } from './code-places';

function tree(text: string) {
  const state = EditorState.create({ doc: text, extensions: markdown({ base: markdownLanguage, extensions: [mdxSyntax] }) });
  const t = ensureSyntaxTree(state, text.length, 10_000);
  if (!t) throw new Error('no tree');
  return t;
}

type Node = { name: string; text: string; depth: number };

// Every named node below the document, with its text and its nesting depth.
function nodes(text: string): Node[] {
  const out: Node[] = [];
  let depth = 0;
  tree(text).iterate({
    enter: (n) => {
      if (n.name !== 'Document') out.push({ name: n.name, text: text.slice(n.from, n.to), depth });
      depth++;
    },
    leave: () => void depth--,
  });
  return out;
}

// The top-level nodes as "Name: text".
function top(text: string): string[] {
  const out: string[] = [];
  for (let c = tree(text).topNode.firstChild; c; c = c.nextSibling) out.push(`${c.name}: ${text.slice(c.from, c.to)}`);
  return out;
}

const names = (text: string) => nodes(text).map((n) => n.name);

describe('MDX block syntax', () => {
  it('reads module statements', () => {
    expect(top("import { Card, Tabs } from '@astrojs/starlight/components';\nText")).toEqual([
      "MDXImport: import { Card, Tabs } from '@astrojs/starlight/components';",
      'Paragraph: Text',
    ]);
    const three = 'import {\n  Card,\n} from "x";';
    expect(top(`${three}\nNext line`)).toEqual([`MDXImport: ${three}`, 'Paragraph: Next line']);
    expect(top('    import x from "y";')).toEqual(['Paragraph: import x from "y";']);
    expect(top('export const a = 1;\n\ntext')[0]).toBe('MDXExport: export const a = 1;');
  });

  it('ends a statement with brackets open past 64 line breaks at its first blank line, else at the 64th', () => {
    const body = Array.from({ length: 70 }, (_, i) => `  k${i}: ${i},`);
    const withBlank = ['export const a = {', ...body.slice(0, 10), '', ...body.slice(10)].join('\n');
    expect(top(withBlank)[0]).toBe(`MDXExport: ${['export const a = {', ...body.slice(0, 10)].join('\n')}`);
    const noBlank = ['export const a = {', ...body].join('\n');
    expect(top(noBlank)[0]).toBe(`MDXExport: ${['export const a = {', ...body.slice(0, 63)].join('\n')}`);
    // Closed within 64 line breaks: one node, blank lines inside.
    const closed = ['export const a = {', '  b: 1,', '', '  c: 2,', '};'].join('\n');
    expect(top(`${closed}\ntext`)).toEqual([`MDXExport: ${closed}`, 'Paragraph: text']);
  });

  it('closes component blocks past fences and code spans, by depth', () => {
    const fenced = '<Tabs>\n```md\n</Tabs>\n```\n</Tabs>\n\nafter';
    expect(top(fenced)).toEqual(['MDXJsxBlock: <Tabs>\n```md\n</Tabs>\n```\n</Tabs>', 'Paragraph: after']);
    const span = '<Tabs>\nuse `</Tabs>` here\n</Tabs>';
    expect(top(span)).toEqual([`MDXJsxBlock: ${span}`]);
    const nested = '<Tabs>\n<Tabs>\ninner\n</Tabs>\n</Tabs>\nlast';
    expect(top(nested)).toEqual(['MDXJsxBlock: <Tabs>\n<Tabs>\ninner\n</Tabs>\n</Tabs>', 'Paragraph: last']);
    expect(top('<Tabs label="a">\n\ntext')).toEqual(['MDXJsxUnclosed: <Tabs label="a">', 'Paragraph: text']);
    // A closing tag far down (past the first windows read) still closes the block.
    const long = `<Tabs>\n${'many words here\n'.repeat(5_000)}</Tabs>`;
    expect(top(`${long}\nafter`).map((n) => n.slice(0, 12))).toEqual(['MDXJsxBlock:', 'Paragraph: a']);
  });

  it('gives a block its tags, attributes and nested Markdown', () => {
    const text = '<Card title="Hi > there" wide icon={x}>\n  Some **bold** text.\n</Card>';
    expect(nodes(text).map((n) => `${n.name} ${n.text}`)).toEqual([
      `MDXJsxBlock ${text}`,
      'MDXTagOpen <Card title="Hi > there" wide icon={x}>',
      'MDXTagName Card',
      'MDXAttrName title',
      'MDXAttrValue "Hi > there"',
      'MDXAttrName wide',
      'MDXAttrName icon',
      'MDXAttrExpr {x}',
      'Paragraph Some **bold** text.',
      'StrongEmphasis **bold**',
      'EmphasisMark **',
      'EmphasisMark **',
      'MDXTagClose </Card>',
      'MDXTagName Card',
    ]);
    expect(names('<Aside>Short *one*</Aside>')).toContain('Emphasis');
    expect(top('<div>\n  text\n</div>')).toEqual(['MDXJsxBlock: <div>\n  text\n</div>']);
    expect(top('<Badge text="x" />')).toEqual(['MDXJsxSelfClosing: <Badge text="x" />']);
    expect(top('<Foo a=b />')).toEqual(['Paragraph: <Foo a=b />']);
    expect(top('{props.title}\ntext')).toEqual(['MDXFlowExpression: {props.title}', 'Paragraph: text']);
  });

  it('ends a paragraph before a statement or a tag line', () => {
    expect(top('text\n<Badge text="x" />\nimport a from "b";')).toEqual([
      'Paragraph: text',
      'MDXJsxSelfClosing: <Badge text="x" />',
      'MDXImport: import a from "b";',
    ]);
  });

  it('stops parsing nested content at the seventh level', () => {
    const depth = 7;
    const open = Array.from({ length: depth }, (_, i) => `<L${i + 1}>`);
    const close = Array.from({ length: depth }, (_, i) => `</L${depth - i}>`);
    const text = [...open, 'deep *text*', ...close].join('\n');
    const blocks = nodes(text).filter((n) => n.name === 'MDXJsxBlock');
    expect(blocks).toHaveLength(7);
    expect(names(text)).not.toContain('Emphasis');
    expect(names(text)).not.toContain('Paragraph');
    // Six levels still reach the text.
    const six = [...open.slice(0, 6), 'deep *text*', ...close.slice(1)].join('\n');
    expect(names(six)).toContain('Emphasis');
  });

  it('leaves out indented code, autolinks and HTML blocks', () => {
    const text = 'para\n\n    indented\n\n<https://a.example> and https://b.example\n\n<!-- c -->\n';
    const all = names(text);
    for (const gone of ['CodeBlock', 'Autolink', 'HTMLBlock', 'URL']) expect(all).not.toContain(gone);
  });
});

describe('MDX inline syntax', () => {
  it.each([
    ['a self-closing component', 'See <Badge text="x" /> here', 'MDXJsxTextComponent', '<Badge text="x" />'],
    ['a lower-case tag', 'a <kbd>b</kbd>', 'HTMLTag', '<kbd>'],
    ['an expression', 'a {1 + {b: 2}.b} c', 'MDXTextExpression', '{1 + {b: 2}.b}'],
  ])('%s', (_n, text, name, want) => {
    expect(nodes(text).find((n) => n.name === name)?.text).toBe(want);
  });

  it('does not read a component with content inline, nor an unbalanced brace', () => {
    expect(names('a <Badge>x</Badge> b')).not.toContain('MDXJsxTextComponent');
    expect(names('a { b')).not.toContain('MDXTextExpression');
  });
});

describe('readJsxTag', () => {
  it('reads fragments, closing tags and attributes with their ranges', () => {
    expect(readJsxTag('<>', 0)).toMatchObject({ name: '', closing: false, end: 2, attrs: [] });
    expect(readJsxTag('</X>', 0)).toMatchObject({ name: 'X', closing: true, end: 4 });
    const text = 'x <Card title="a>b" data={{ n: 1 }} {...rest} wide />';
    const tag = readJsxTag(text, 2)!;
    expect(tag).toMatchObject({ name: 'Card', selfClosing: true, end: text.length, nameFrom: 3, nameTo: 7 });
    expect(tag.attrs.map((a) => [a.name, a.kind, text.slice(a.from, a.to), a.valueFrom < 0 ? '' : text.slice(a.valueFrom, a.valueTo)])).toEqual([
      ['title', 'string', 'title="a>b"', '"a>b"'],
      ['data', 'expression', 'data={{ n: 1 }}', '{{ n: 1 }}'],
      ['wide', 'boolean', 'wide', ''],
    ]);
  });

  it('reads an attribute named with an "@"', () => {
    expect(readJsxTag('<A @click="go" x />', 0)?.attrs.map((a) => [a.name, a.kind])).toEqual([
      ['@click', 'string'],
      ['x', 'boolean'],
    ]);
    expect(readJsxTag('<A @ />', 0)?.attrs.map((a) => a.name)).toEqual(['@']);
  });

  it.each([
    ['an unbalanced brace', '<A b={c />'],
    ['a missing quote', '<A b="c />'],
    ['a value of neither kind', '<A b=c />'],
    ['a tag past 8,192 characters', `<A b="${'x'.repeat(8_200)}" />`],
    ['no tag', 'A />'],
  ])('answers nothing for %s', (_n, text) => {
    expect(readJsxTag(text, 0)).toBeNull();
  });
});

describe('code places of MDX', () => {
  it('counts statements, tags and expressions as code, a component content as Markdown', () => {
    const text = 'import { A } from "a";\n\n<Card title="[x](y)">\n  a [link](z) here\n</Card>\n\nan {expr} and <Badge text="b" />';
    const created = EditorState.create({ doc: text, extensions: markdown({ base: markdownLanguage, extensions: [mdxSyntax] }) });
    ensureSyntaxTree(created, text.length, 10_000);
    // A new state takes the finished tree over from the parse.
    const state = created.update({}).state;
    const at = (s: string, off = 1) => text.indexOf(s) + off;
    expect(inCodePlace(state, at('{ A }'))).toBe(true);
    expect(inCodePlace(state, at('[x]'))).toBe(true);
    expect(inCodePlace(state, at('[link]'))).toBe(false);
    expect(inCodePlace(state, at('{expr}'))).toBe(true);
    expect(inCodePlace(state, at('text="b"'))).toBe(true);
    expect(inCodePlace(state, at('and <'))).toBe(false);
  });
});
