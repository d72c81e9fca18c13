// The import strip: an MDX note's leading import and export statements folded into one thin
// line that counts them and names what they bind. A press, or the cursor on them, shows the
// statements; statements further down stay as text, dimmed.

import { syntaxTree } from '@codemirror/language';
import { StateField, type EditorState, type Extension, type Range } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { blockWidgetSources } from './block-widgets';
import { frontmatterEndWithin20k } from './code-places';
import { parseCatchUpPlugin } from './parse-catch-up';
import { braceBindings } from './components';
import { lineMarks } from './mdx-chips';
import { topLevelSpans, treeSpans, type SpanWalk } from './tree-spans';

type Span = { from: number; to: number };
type StripState = { decorations: DecorationSet; atomic: DecorationSet; run: Span | null; touched: boolean; tree: Tree };

const IMPORT_NAMES = /^import\s+(?:([A-Za-z_$][\w$]*)\s*,?\s*)?(?:\{([^}]*)\})?\s*from\s*['"]/;
const EXPORT_NAME = /^export\s+(?:const|let|var|function|class|default)?\s*([A-Za-z_$][\w$]*)?/;

/// The names a statement binds: an import's default and its braces' local names, or the name
/// an export declares.
export function statementNames(text: string): string[] {
  const m = IMPORT_NAMES.exec(text);
  if (m) return [...(m[1] ? [m[1]] : []), ...(m[2] !== undefined ? braceBindings(m[2]) : [])];
  const e = EXPORT_NAME.exec(text);
  return e?.[1] ? [e[1]] : [];
}

class StripWidget extends WidgetType {
  constructor(
    readonly raw: string,
    readonly count: number,
    readonly names: string[],
    readonly from: number,
  ) {
    super();
  }
  eq(other: StripWidget) {
    return other.raw === this.raw;
  }
  get estimatedHeight() {
    return 24;
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView): HTMLElement {
    const el = document.createElement('div');
    el.className = 'wx-import-strip';
    el.setAttribute('role', 'button');
    el.setAttribute('aria-label', `${this.count} imports, click to reveal`);
    const span = (cls: string, text: string) => {
      const s = document.createElement('span');
      s.className = cls;
      s.textContent = text;
      el.appendChild(s);
    };
    span('wx-import-strip-icon', '⤓');
    span('wx-import-strip-label', `${this.count} ${this.count === 1 ? 'import' : 'imports'}`);
    if (this.names.length) {
      const more = this.names.length > 6 ? ` +${this.names.length - 6}` : '';
      span('wx-import-strip-names', this.names.slice(0, 6).join(', ') + more);
    }
    el.addEventListener('mousedown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      // The statement that starts the run, wherever the strip was drawn from.
      const at = Math.min(this.from, view.state.doc.length);
      view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'nearest' }), userEvent: 'select' });
      view.focus();
    });
    return el;
  }
}

// Every top-level node, a statement or not, kept per block: the strip reads them all on every
// build.
const STATEMENT = 1;
const OTHER = 2;
const topLevelNodes: SpanWalk = {
  take: (t) => !t.isAnonymous,
  enter: () => false,
  kind: (t) => (t.name === 'MDXImport' || t.name === 'MDXExport' ? STATEMENT : OTHER),
};

// The strip and line marks of a note's statements; `nodes`: its top-level nodes as
// `topLevelNodes` takes them.
function build(state: EditorState, nodes: readonly number[] = treeSpans(syntaxTree(state), topLevelNodes)): StripState {
  const tree = syntaxTree(state);
  const fm = Math.max(0, frontmatterEndWithin20k(state.doc));
  const decos: Range<Decoration>[] = [];
  const atomic: Range<Decoration>[] = [];
  let run = null as Span | null;
  let count = 0;
  const names: string[] = [];
  let broken = false;
  for (let i = 0; i < nodes.length; i += 3) {
    const n = { from: nodes[i], to: nodes[i + 1] };
    if (n.from < fm) continue;
    if (nodes[i + 2] !== STATEMENT) {
      broken = true;
      continue;
    }
    if (broken) {
      lineMarks(state, n.from, n.to, { class: 'cm-mdx-esm' }, decos);
      continue;
    }
    run = { from: run?.from ?? n.from, to: n.to };
    count++;
    names.push(...statementNames(state.sliceDoc(n.from, n.to)));
  }
  const touched = run !== null && state.selection.ranges.some((r) => r.from <= run!.to && r.to >= run!.from);
  if (run && touched) lineMarks(state, run.from, run.to, { class: 'cm-mdx-esm cm-mdx-active' }, decos);
  else if (run) {
    const first = state.doc.lineAt(run.from);
    const last = state.doc.lineAt(run.to);
    const strip = Decoration.replace({
      widget: new StripWidget(state.sliceDoc(first.from, last.to), count, names, run.from),
      block: true,
    }).range(first.from, last.to);
    decos.push(strip);
    atomic.push(strip);
  }
  return { decorations: Decoration.set(decos, true), atomic: Decoration.set(atomic, true), run, touched, tree };
}

const stripTheme = EditorView.baseTheme({
  '.wx-import-strip': {
    display: 'flex',
    alignItems: 'baseline',
    gap: '8px',
    padding: '2px 12px',
    borderRadius: '6px',
    color: 'var(--text-faint)',
    fontSize: '12px',
    cursor: 'pointer',
  },
  '.wx-import-strip:hover': { background: 'var(--bg-2)', color: 'var(--text-dim)' },
  '.wx-import-strip-names': {
    fontFamily: 'ui-monospace,Cascadia Code,Consolas,Noto Sans Mono,DejaVu Sans Mono,Ubuntu Mono,Liberation Mono,monospace',
    fontSize: '11px',
    whiteSpace: 'nowrap',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
  },
  '.cm-mdx-esm': {
    opacity: '.6',
    fontFamily: 'ui-monospace,Cascadia Code,Consolas,Noto Sans Mono,DejaVu Sans Mono,Ubuntu Mono,Liberation Mono,monospace',
    fontSize: '.9em',
  },
});

/// The strip and marks of a note's statements, built fresh from the state by a walk over every
/// top-level node.
export const stripDrawnFrom = (state: EditorState): DecorationSet => build(state, topLevelSpans(syntaxTree(state), topLevelNodes)).decorations;

/// The field of the import strip.
export const stripField = StateField.define<StripState>({
  create: (state) => build(state),
  update(value, tr) {
    if (tr.docChanged || syntaxTree(tr.state) !== value.tree) return build(tr.state);
    if (!tr.selection) return value;
    const run = value.run;
    const touched = run !== null && tr.state.selection.ranges.some((r) => r.from <= run.to && r.to >= run.from);
    return touched === value.touched ? value : build(tr.state);
  },
  provide: (f) => [
    EditorView.decorations.from(f, (v) => v.decorations),
    EditorView.atomicRanges.of((view) => view.state.field(f).atomic),
    blockWidgetSources.of((s) => s.field(f, false)?.atomic),
  ],
});

/// The import strip of an MDX note.
export function mdxImportStrip(): Extension {
  return [stripField, parseCatchUpPlugin((s) => s.field(stripField, false)?.tree), stripTheme];
}
