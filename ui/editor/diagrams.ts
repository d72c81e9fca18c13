// Fenced `mermaid` blocks drawn in place as diagrams. A block shows its Markdown again while the
// selection touches it. The renderer (Mermaid behind `mount`) is a large module: it loads on the
// first diagram to draw, which shows "Drawing diagram…" until then.

import { syntaxTree } from '@codemirror/language';
import { RangeSetBuilder, StateField, type EditorState, type Extension, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { SyntaxNode, Tree } from '@lezer/common';
import { keptBlockEditWithout, treeSpans, type SpanWalk } from './tree-spans';
import { keptIfSame } from './kept-decorations';
import { touchedKey } from './touch';
import { blockWidgetSources, placeCursorOnWidget, remeasureEditor } from './block-widgets';
import { parseCatchUpPlugin } from './parse-catch-up';
import { openExternalLink } from '../core/messages/links';
import type { DiagramHandle, DiagramRenderer } from './diagram-renderer';

export type DiagramOptions = {
  /// The site draws with merman, whose xychart parser wants non-ASCII labels quoted.
  merman: boolean;
};

let renderer: DiagramRenderer | null = null;
let rendererLoad: Promise<DiagramRenderer | null> | null = null;

/// The renderer module, loaded once; a failed load is not tried again, and its diagrams keep
/// their loading text.
export function loadDiagramRenderer(): Promise<DiagramRenderer | null> {
  rendererLoad ??= import('./diagram-renderer')
    .then((mod) => {
      renderer = mod;
      return mod;
    })
    .catch((e) => {
      console.error('loading the diagram renderer failed', e);
      return null;
    });
  return rendererLoad;
}

const handles = new WeakMap<HTMLElement, DiagramHandle>();
const destroyed = new WeakSet<HTMLElement>();

// A container not in the document after this many frames is left undrawn.
const FRAME_ATTEMPTS = 60;

/// The short text of a renderer error: its first line, joined with the last one when that is a
/// sentence rather than a caret or dash marker line.
export function diagramErrorText(message: string): string {
  const lines = message
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '');
  const first = (lines[0] ?? 'This diagram could not be drawn').replace(/[:.]$/, '');
  const last = lines[lines.length - 1];
  if (lines.length > 1 && !/^[-^]/.test(last)) return `${first}: ${last}`;
  return first;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error ?? '');
}

/// The first line past the front matter that is neither blank nor a `%%` comment, and its first
/// word: the diagram type.
function typeLine(lines: string[]): { type: string; at: number } {
  let i = 0;
  if (lines[0]?.trim() === '---') {
    const close = lines.findIndex((l, n) => n > 0 && l.trim() === '---');
    i = close < 0 ? lines.length : close + 1;
  }
  for (; i < lines.length; i++) {
    const line = lines[i].trim();
    if (line === '' || line.startsWith('%%')) continue;
    return { type: line.split(/\s+/)[0], at: i };
  }
  return { type: '', at: lines.length };
}

export function diagramTypeOf(source: string): string {
  return typeLine(source.split('\n')).type;
}

/// A label put in double quotes when it holds a character outside ASCII and no quote of its own.
function quotedWhenNeeded(text: string): string {
  const t = text.trim();
  if (t === '' || /^"[^"]*"$/.test(t) || t.includes('"') || !/[^\x00-\x7f]/.test(t)) return t;
  return `"${t}"`;
}

/// Splits at commas outside double quotes.
function splitItems(text: string): string[] {
  const items: string[] = [];
  let quoted = false;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '"') quoted = !quoted;
    else if (text[i] === ',' && !quoted) {
      items.push(text.slice(start, i));
      start = i + 1;
    }
  }
  items.push(text.slice(start));
  return items.map((s) => s.trim());
}

const AXIS = /^(\s*)(x-axis|y-axis)(.*)$/;
const TITLE = /^(\s*)title\s+(.*)$/;
const RANGE = /\s+-?\d+(?:\.\d+)?\s*-->\s*-?\d+(?:\.\d+)?\s*$/;

function rewriteAxis(indent: string, axis: string, rest: string): string {
  const open = rest.indexOf('[');
  const close = rest.lastIndexOf(']');
  if (open >= 0 && close > open) {
    const title = quotedWhenNeeded(rest.slice(0, open));
    const items = splitItems(rest.slice(open + 1, close)).map((item) =>
      item === '' || /^"[^"]*"$/.test(item) || item.includes('"') ? item : `"${item}"`,
    );
    return `${indent}${axis} ${title}${title ? ' ' : ''}[${items.join(', ')}]${rest.slice(close + 1)}`;
  }
  const range = RANGE.exec(rest);
  const title = quotedWhenNeeded(range ? rest.slice(0, range.index) : rest);
  return `${indent}${axis}${title ? ` ${title}` : ''}${range ? range[0] : ''}`;
}

/// An xychart's axis items and non-ASCII titles in double quotes, as merman's parser wants them;
/// any other diagram stays as it is.
export function quoteXychartLabels(source: string): string {
  const lines = source.split('\n');
  const { type, at } = typeLine(lines);
  if (type !== 'xychart-beta' && type !== 'xychart') return source;
  for (let i = at + 1; i < lines.length; i++) {
    const axis = AXIS.exec(lines[i]);
    if (axis) {
      lines[i] = rewriteAxis(axis[1], axis[2], axis[3]);
      continue;
    }
    const title = TITLE.exec(lines[i]);
    if (title) lines[i] = `${title[1]}title ${quotedWhenNeeded(title[2])}`;
  }
  return lines.join('\n');
}

function linkAddress(link: Element): string {
  return link.getAttribute('href') ?? link.getAttribute('xlink:href') ?? link.getAttributeNS('http://www.w3.org/1999/xlink', 'href') ?? '';
}

/// Links in a drawing never navigate the web view; http(s) ones open in the system browser.
function guardLinks(container: HTMLElement) {
  const stop = (e: MouseEvent) => {
    const link = e.target instanceof Element ? e.target.closest('a') : null;
    if (!link || !container.contains(link)) return;
    e.preventDefault();
    e.stopPropagation();
    if (e.type !== 'click') return;
    const address = linkAddress(link).trim();
    if (/^https?:\/\//i.test(address)) void openExternalLink(address);
  };
  container.addEventListener('click', stop);
  container.addEventListener('auxclick', stop);
}

export class DiagramWidget extends WidgetType {
  constructor(
    /// The block's source as written, trimmed.
    readonly source: string,
    /// What the renderer is given: the source, or its merman rewriting.
    readonly input: string,
  ) {
    super();
  }
  eq(other: DiagramWidget) {
    return other.source === this.source && other.input === this.input;
  }
  get estimatedHeight() {
    return 220;
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const el = document.createElement('div');
    el.className = 'wx-mermaid';
    placeCursorOnWidget(el, view);
    guardLinks(el);
    if (renderer) {
      const mod = renderer;
      queueMicrotask(() => void this.draw(el, view, mod, 0));
    } else {
      const loading = document.createElement('div');
      loading.className = 'wx-mermaid-loading';
      loading.textContent = 'Drawing diagram…';
      el.append(loading);
      void loadDiagramRenderer().then((mod) => {
        if (mod) void this.draw(el, view, mod, 0);
      });
    }
    return el;
  }
  private async draw(el: HTMLElement, view: EditorView, mod: DiagramRenderer, attempt: number) {
    if (destroyed.has(el)) return;
    if (!el.isConnected) {
      if (attempt < FRAME_ATTEMPTS) requestAnimationFrame(() => void this.draw(el, view, mod, attempt + 1));
      return;
    }
    el.replaceChildren();
    const handle = await mod.mount(el, this.input, { linkRel: '', zoom: false, onRender: () => remeasureEditor(view) });
    if (destroyed.has(el)) {
      handle.destroy();
      return;
    }
    if (handle.error !== null) {
      handle.destroy();
      this.showError(el, handle.error);
    } else handles.set(el, handle);
    remeasureEditor(view);
  }
  private showError(el: HTMLElement, error: unknown) {
    const note = document.createElement('div');
    note.className = 'wx-mermaid-error-note';
    note.textContent = `Mermaid: ${diagramErrorText(messageOf(error))}`;
    const source = document.createElement('pre');
    source.className = 'wx-mermaid-source';
    source.textContent = this.source;
    el.replaceChildren(note, source);
  }
  destroy(el: HTMLElement) {
    destroyed.add(el);
    handles.get(el)?.destroy();
    handles.delete(el);
  }
}

export type DiagramBlock = { from: number; to: number; source: string };

// Blocks that never hold a fenced block; everything else may (quotes, lists, and whatever
// container a grammar extension adds).
const leafBlocks = new Set([
  'Paragraph',
  'ATXHeading1',
  'ATXHeading2',
  'ATXHeading3',
  'ATXHeading4',
  'ATXHeading5',
  'ATXHeading6',
  'SetextHeading1',
  'SetextHeading2',
  'HorizontalRule',
  'CodeBlock',
  'HTMLBlock',
  'LinkReference',
  'CommentBlock',
  'ProcessingInstructionBlock',
  'Table',
]);
const fencedCodeWalk: SpanWalk = { take: (t) => t.name === 'FencedCode', enter: (t) => !leafBlocks.has(t.name) };

/// The fenced blocks drawn as diagrams: info exactly `mermaid`, closed, filling whole lines (so
/// not indented, quoted or in a list item), with a source that is not blank.
export function findDiagramBlocks(state: EditorState): DiagramBlock[] {
  const blocks: DiagramBlock[] = [];
  const { doc } = state;
  const tree = syntaxTree(state);
  const fences = treeSpans(tree, fencedCodeWalk);
  for (let i = 0; i < fences.length; i += 2) {
    // The info string stands on the first line: a look at it spares resolving every other fence.
    if (!doc.lineAt(fences[i]).text.includes('mermaid')) continue;
    let node: SyntaxNode | null = tree.resolveInner(fences[i], 1);
    while (node && !(node.name === 'FencedCode' && node.from === fences[i] && node.to === fences[i + 1])) node = node.parent;
    if (!node) continue;
    const info = node.getChild('CodeInfo');
    if (!info || doc.sliceString(info.from, info.to).trim() !== 'mermaid') continue;
    if (node.getChildren('CodeMark').length < 2) continue;
    if (doc.lineAt(node.from).from !== node.from || doc.lineAt(node.to).to !== node.to) continue;
    const text = node.getChild('CodeText');
    const source = text ? doc.sliceString(text.from, text.to).trim() : '';
    if (source !== '') blocks.push({ from: node.from, to: node.to, source });
  }
  return blocks;
}

const touches = (state: EditorState, from: number, to: number) =>
  state.selection.ranges.some((r) => r.from <= to && r.to >= from);

/// The drawn diagrams, and the blocks and which of them the selection touched they were drawn for.
type DiagramState = { decorations: DecorationSet; tree: Tree; blocks: DiagramBlock[]; touched: string };

// The diagrams moved over an edit inside one top-level block that holds no diagram before or
// after it (every diagram's first line names it), between trees parsed to the same point past
// the block, when the selection touches the same diagrams: each other block keeps its text.
// Null where they must be found again.
function movedDiagrams(value: DiagramState, tr: Transaction): DiagramState | null {
  if (!keptBlockEditWithout(value.tree, tr, ['mermaid'])) return null;
  const blocks = value.blocks.map((b) => ({ from: tr.changes.mapPos(b.from, 1), to: tr.changes.mapPos(b.to, -1), source: b.source }));
  const touched = touchedKey(tr.state.selection, blocks);
  if (touched !== value.touched) return null;
  return { decorations: value.decorations.map(tr.changes), tree: syntaxTree(tr.state), blocks, touched };
}

function buildDiagrams(state: EditorState, options: DiagramOptions): DiagramState {
  const builder = new RangeSetBuilder<Decoration>();
  const blocks = findDiagramBlocks(state);
  for (const b of blocks) {
    if (touches(state, b.from, b.to)) continue;
    const input = options.merman ? quoteXychartLabels(b.source) : b.source;
    builder.add(b.from, b.to, Decoration.replace({ widget: new DiagramWidget(b.source, input), block: true }));
  }
  return { decorations: builder.finish(), tree: syntaxTree(state), blocks, touched: touchedKey(state.selection, blocks) };
}

/// The diagrams drawn from scratch for `state`, as the field draws them.
export const diagramsDrawnFrom = (state: EditorState, options: DiagramOptions): DecorationSet => buildDiagrams(state, options).decorations;

/// The field drawing the diagrams of `diagramExtension`.
export function diagramField(options: DiagramOptions) {
  return StateField.define<DiagramState>({
    create: (state) => buildDiagrams(state, options),
    update(value, tr) {
      const tree = syntaxTree(tr.state);
      // A cursor move over the same text and tree redraws only when it reaches or leaves a diagram.
      if (!tr.docChanged && !tr.reconfigured && tree === value.tree)
        return !tr.selection || touchedKey(tr.state.selection, value.blocks) === value.touched ? value : buildDiagrams(tr.state, options);
      const moved = tr.docChanged && !tr.reconfigured ? movedDiagrams(value, tr) : null;
      if (moved) return moved;
      const built = buildDiagrams(tr.state, options);
      return { ...built, decorations: keptIfSame(value.decorations, tr.changes, built.decorations) };
    },
    provide: (f) => EditorView.decorations.from(f, (v) => v.decorations),
  });
}

const UI_MONO = `'Cascadia Code', Consolas, ui-monospace, 'SF Mono', Menlo, 'Noto Sans Mono', 'DejaVu Sans Mono', 'Ubuntu Mono', 'Liberation Mono', monospace`;
const mix = (percent: number) => `color-mix(in srgb, var(--text) ${percent}%, var(--bg-1))`;

const diagramTheme = EditorView.baseTheme({
  '.wx-mermaid': {
    margin: '0',
    padding: '.5em 0',
    overflowX: 'auto',
    '--wx-diagram-bg': 'var(--bg-1)',
    '--wx-diagram-fg': 'var(--text)',
    '--wx-diagram-muted': 'var(--text-dim)',
    '--wx-diagram-line': 'var(--text-dim)',
    '--wx-diagram-surface': mix(6),
    '--wx-diagram-surface-alt': mix(11),
    '--wx-diagram-border': mix(28),
    '--wx-diagram-accent': 'var(--accent)',
    '--wx-diagram-critical': 'var(--danger)',
    '--wx-diagram-error': 'var(--danger)',
    '--wx-diagram-font': 'var(--editor-font-family, system-ui, sans-serif)',
    '--wx-diagram-font-mono': UI_MONO,
  },
  '.wx-mermaid svg.wx-diagram': { display: 'block', marginLeft: 'auto', marginRight: 'auto' },
  '.wx-mermaid-loading': { margin: '0', padding: '6px 0', fontSize: '12.5px', color: 'var(--text-faint)' },
  '.wx-mermaid-error-note': { margin: '0', padding: '0 0 6px', fontSize: '12.5px', color: 'var(--danger, #e5484d)' },
  '.wx-mermaid-source': {
    display: 'block',
    margin: '0',
    padding: '12px',
    background: 'var(--code-bg)',
    border: '1px solid var(--border)',
    borderRadius: '6px',
    overflowX: 'auto',
    fontSize: '.875em',
    color: 'var(--text)',
    whiteSpace: 'pre',
    textAlign: 'left',
  },
});

/// Diagrams in the live preview.
export function diagramExtension(options: DiagramOptions): Extension {
  const field = diagramField(options);
  return [
    field,
    blockWidgetSources.of((s) => s.field(field, false)?.decorations),
    parseCatchUpPlugin((s) => s.field(field, false)?.tree),
    diagramTheme,
  ];
}
