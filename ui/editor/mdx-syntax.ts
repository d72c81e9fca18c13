// The MDX syntax as an extension of the Markdown grammar: module statements, JSX tags (blocks,
// self-closing, unclosed, inline) and expressions in braces become syntax nodes, and a
// component's content is parsed as Markdown again, mounted into the tree. Half-typed MDX never
// stops the parse: what cannot be read stays Markdown.

import { HighlightStyle } from '@codemirror/language';
import { syntaxHighlightingByBlocks } from './highlight';
import { EditorView } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import { parseMixed, type Input } from '@lezer/common';
import { tags as t } from '@lezer/highlight';
import type { BlockContext, Element, InlineContext, Line, MarkdownConfig, MarkdownParser } from '@lezer/markdown';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import type { LanguageSupport } from '@codemirror/language';
import {
  BLOCK_WINDOW,
  EXPRESSION_WINDOW,
  INLINE_TAG_WINDOW,
  STATEMENT_WINDOW,
  TAG_WINDOW,
  balancedEnd,
  findClosingTag,
  readJsxTag,
  statementEnd,
  type JsxTag,
} from './mdx-scan';
import { addBlock, noteTail, reusingSafely } from './mdx-reuse';

export { readJsxTag, type JsxTag, type JsxAttr } from './mdx-scan';

/// Nested Markdown inside components is parsed to this depth.
export const MAX_NESTING = 6;

// What the block parsers read beyond the current line: the input and the end of the range being
// parsed (a component's content is parsed as a range of the whole note).
type Reach = { input: Input; to: number };
const reach = (cx: BlockContext) => cx as unknown as Reach;

// The text last read from an input, from `from`: the windows of the blocks that follow one
// another overlap, and reading each from the document anew would copy the same lines for every
// block, while a slice of a string already read costs nothing.
let chunk: { input: Input; from: number; text: string } | null = null;
const CHUNK = 65_536;

function read(cx: BlockContext, from: number, length: number): string {
  const { input, to } = reach(cx);
  const end = Math.min(to, from + length);
  if (!chunk || chunk.input !== input || from < chunk.from || end > chunk.from + chunk.text.length)
    chunk = { input, from, text: input.read(from, Math.min(input.length, Math.max(end, from + CHUNK))) };
  return chunk.text.slice(from - chunk.from, end - chunk.from);
}

// Answers `scan` of the text from `from`, read in growing windows up to `max` characters: most
// constructs end within a few lines, and reading the whole window for each would cost a copy of
// it per line. A scan that finds its end within a window finds the same end in a longer one.
function scanGrowing<T>(cx: BlockContext, from: number, max: number, scan: (text: string) => T | null): { text: string; found: T | null } {
  for (let window = Math.min(max, 16_384); ; window = Math.min(max, window * 4)) {
    const text = read(cx, from, window);
    const found = scan(text);
    if (found !== null || window >= max || text.length < window) return { text, found };
  }
}

// Only at the top level of the note or of a component's content, never in lists or quotes, and
// only on lines indented less than four columns.
const topLevel = (cx: BlockContext, line: Line) => cx.depth === 1 && line.indent < 4;

const STATEMENT = /^(?:import|export)[ \t{'"*]/;
const JSX_START = /^<[A-Za-z_$>]/;

function isStatementLine(cx: BlockContext, line: Line) {
  return topLevel(cx, line) && STATEMENT.test(line.text.slice(line.pos, line.pos + 8));
}

// An opening tag readable at the line's first character.
function jsxStartTag(cx: BlockContext, line: Line): JsxTag | null {
  if (!topLevel(cx, line) || !JSX_START.test(line.text.slice(line.pos, line.pos + 2))) return null;
  const tag = readJsxTag(read(cx, cx.lineStart + line.pos, TAG_WINDOW + 1), 0);
  return tag && !tag.closing ? tag : null;
}

// Moves the block parser past the line that holds `end`, the end of the block just added.
function skipThrough(cx: BlockContext, line: Line, end: number) {
  while (cx.lineStart + line.text.length < end) if (!cx.nextLine()) return;
  if (cx.lineStart + line.text.length > end) noteTail(cx);
  cx.nextLine();
}

// The name and attribute nodes of a tag read at `base`.
function tagChildren(cx: BlockContext | InlineContext, tag: JsxTag, base: number): Element[] {
  const out: Element[] = [];
  if (tag.nameTo > tag.nameFrom) out.push(cx.elt('MDXTagName', base + tag.nameFrom, base + tag.nameTo));
  for (const a of tag.attrs) {
    out.push(cx.elt('MDXAttrName', base + a.from, base + a.from + a.name.length));
    if (a.kind !== 'boolean') out.push(cx.elt(a.kind === 'string' ? 'MDXAttrValue' : 'MDXAttrExpr', base + a.valueFrom, base + a.valueTo));
  }
  return out;
}

function parseStatement(cx: BlockContext, line: Line): boolean {
  if (!isStatementLine(cx, line)) return false;
  const start = cx.lineStart + line.pos;
  const statement = statementEnd(read(cx, start, STATEMENT_WINDOW), 0);
  const end = Math.max(start + statement.end, cx.lineStart + line.text.length);
  const type = line.text.startsWith('import', line.pos) ? 'MDXImport' : 'MDXExport';
  addBlock(cx, cx.elt(type, start, end), start + statement.seen);
  skipThrough(cx, line, end);
  return true;
}

function parseJsx(cx: BlockContext, line: Line, level: number): boolean {
  const tag = jsxStartTag(cx, line);
  if (!tag) return false;
  const start = cx.lineStart + line.pos;
  const children = tagChildren(cx, tag, start);
  if (tag.selfClosing) {
    addBlock(cx, cx.elt('MDXJsxSelfClosing', start, start + tag.end, children));
    skipThrough(cx, line, start + tag.end);
    return true;
  }
  const { text, found: close } = scanGrowing(cx, start, BLOCK_WINDOW, (t) => findClosingTag(t, tag.end, tag.name));
  if (!close) {
    // Whether it stays unclosed depends on all the text the closing tag was sought in.
    addBlock(cx, cx.elt('MDXJsxUnclosed', start, start + tag.end, children), start + text.length);
    skipThrough(cx, line, start + tag.end);
    return true;
  }
  const closeTag = readJsxTag(text, close.from)!;
  const parts: Element[] = [cx.elt('MDXTagOpen', start, start + tag.end, children)];
  const openEnd = start + tag.end;
  const closeFrom = start + close.from;
  const openLineEnd = text.indexOf("\n", tag.end);
  if (openLineEnd < 0 || openLineEnd >= close.from) {
    // Opening and closing tags share a line: inline Markdown between them.
    if (closeFrom > openEnd) parts.push(...cx.parser.parseInline(text.slice(tag.end, close.from), openEnd));
  } else {
    const contentFrom = start + openLineEnd + 1;
    const contentTo = start + text.lastIndexOf('\n', close.from - 1);
    const blank = contentTo <= contentFrom || text.slice(contentFrom - start, contentTo - start).trim() === '';
    if (!blank && level < MAX_NESTING) parts.push(cx.elt('MDXJsxContent', contentFrom, contentTo));
  }
  parts.push(cx.elt('MDXTagClose', closeFrom, start + close.to, tagChildren(cx, { ...closeTag, attrs: [] }, start)));
  addBlock(cx, cx.elt('MDXJsxBlock', start, start + close.to, parts), start + close.seen);
  skipThrough(cx, line, start + close.to);
  return true;
}

function parseFlowExpression(cx: BlockContext, line: Line): boolean {
  if (!topLevel(cx, line) || line.next !== 123 /* { */) return false;
  const start = cx.lineStart + line.pos;
  const { text, found: end } = scanGrowing(cx, start, EXPRESSION_WINDOW, (t) => balancedEnd(t, 0, EXPRESSION_WINDOW));
  const to = end === null ? cx.lineStart + line.text.length : start + end;
  // An open brace was sought a closer for through all of the text read.
  addBlock(cx, cx.elt('MDXFlowExpression', start, to), end === null ? start + text.length : to);
  skipThrough(cx, line, to);
  return true;
}

const HTML_TAG = /^<\/?[a-z][a-z0-9]*(?:-[a-z0-9]+)*(?:\s[^<>{}\n]*?)?\/?>/;
const INLINE_COMPONENT = /^<[A-Z][\w.]*(?:\s[^<>{}\n]*?)?\/>/;

function parseInlineTag(cx: InlineContext, next: number, pos: number): number {
  if (next !== 60 /* < */) return -1;
  const text = cx.slice(pos, Math.min(cx.end, pos + INLINE_TAG_WINDOW));
  const html = HTML_TAG.exec(text);
  if (html) return cx.addElement(cx.elt('HTMLTag', pos, pos + html[0].length));
  const component = INLINE_COMPONENT.exec(text);
  if (!component) return -1;
  const tag = readJsxTag(text, 0);
  const children = tag && tag.end === component[0].length ? tagChildren(cx, tag, pos) : [];
  return cx.addElement(cx.elt('MDXJsxTextComponent', pos, pos + component[0].length, children));
}

function parseTextExpression(cx: InlineContext, next: number, pos: number): number {
  if (next !== 123 /* { */) return -1;
  const end = balancedEnd(cx.slice(pos, Math.min(cx.end, pos + EXPRESSION_WINDOW)), 0, EXPRESSION_WINDOW);
  return end === null ? -1 : cx.addElement(cx.elt('MDXTextExpression', pos, pos + end));
}

const nodes = [
  { name: 'MDXImport', block: true, style: t.meta },
  { name: 'MDXExport', block: true, style: t.meta },
  { name: 'MDXJsxBlock', block: true },
  { name: 'MDXJsxSelfClosing', block: true },
  { name: 'MDXJsxUnclosed', block: true },
  { name: 'MDXFlowExpression', block: true, style: t.meta },
  { name: 'MDXTextExpression', style: t.meta },
  { name: 'MDXJsxTextComponent' },
  { name: 'MDXTagOpen' },
  { name: 'MDXTagClose' },
  { name: 'MDXTagName', style: t.tagName },
  { name: 'MDXAttrName', style: t.attributeName },
  { name: 'MDXAttrValue', style: t.attributeValue },
  { name: 'MDXAttrExpr', style: t.meta },
  // The lines of a component's content, where its nested Markdown is mounted.
  { name: 'MDXJsxContent' },
];

const levels: MarkdownParser[] = [];

// The parser of content nested `level` deep; the last level mounts nothing further.
function nestedParser(level: number): MarkdownParser {
  return (levels[level] ??= reusingSafely((markdownLanguage.parser as MarkdownParser).configure(mdxLevel(level))));
}

function mdxLevel(level: number): MarkdownConfig {
  return {
    defineNodes: nodes,
    parseBlock: [
      { name: 'MDXStatement', parse: parseStatement, endLeaf: (cx, line) => isStatementLine(cx, line) },
      { name: 'MDXJsx', parse: (cx, line) => parseJsx(cx, line, level), endLeaf: (cx, line) => jsxStartTag(cx, line) !== null },
      { name: 'MDXFlowExpression', parse: parseFlowExpression },
    ],
    parseInline: [
      { name: 'MDXTag', parse: parseInlineTag, before: 'Emphasis' },
      { name: 'MDXTextExpression', parse: parseTextExpression, before: 'Emphasis' },
    ],
    remove: ['IndentedCode', 'HTMLBlock', 'HTMLTag', 'Autolink'],
    wrap:
      level < MAX_NESTING
        ? parseMixed((node) => (node.name === 'MDXJsxContent' ? { parser: nestedParser(level + 1) } : null))
        : undefined,
  };
}

/// The MDX syntax, for the Markdown language's `extensions` (the editor's language is
/// `mdxMarkdown`'s, which also reuses the previous tree safely).
export const mdxSyntax: MarkdownConfig = mdxLevel(0);

/// The Markdown language with the MDX syntax after `config.extensions`.
export function mdxMarkdown(config: NonNullable<Parameters<typeof markdown>[0]>): LanguageSupport {
  const extensions = config.extensions ? [config.extensions, mdxSyntax] : [mdxSyntax];
  const support = markdown({ ...config, extensions });
  reusingSafely(support.language.parser as MarkdownParser);
  return support;
}

/// A Markdown parser with the MDX syntax, for reading a note outside the editor's language.
export const mdxParser = (): MarkdownParser => nestedParser(0);

const mdxHighlightStyle = HighlightStyle.define([
  { tag: t.tagName, class: 'cm-mdx-tagname' },
  { tag: t.attributeName, class: 'cm-mdx-attrname' },
  { tag: t.attributeValue, class: 'cm-mdx-attrvalue' },
]);

const mdxHighlightTheme = EditorView.baseTheme({
  '.cm-mdx-tagname': { color: 'var(--accent)' },
  '.cm-mdx-attrname': { color: 'var(--text-dim)' },
  '.cm-mdx-attrvalue': { color: 'var(--text)', opacity: '.85' },
});

/// Tag names, attribute names and values of MDX in their colours.
export const mdxHighlighting: Extension = [syntaxHighlightingByBlocks(mdxHighlightStyle), mdxHighlightTheme];
