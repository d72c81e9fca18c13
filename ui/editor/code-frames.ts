// Fenced code drawn as the site's framed panels: the opening fence becomes a header with the
// title or language and a Copy button, the closing fence collapses, and the code lines get the
// frame, line numbers and marked, inserted or deleted lines the fence's options ask for. While
// the selection touches the block its source shows.

import { HighlightStyle, syntaxTree } from '@codemirror/language';
import type { Extension, Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { tags as t } from '@lezer/highlight';
import { parseFenceMeta, type FrameKind } from './fence-meta';
import { selectionTouches } from './touch';
import { syntaxHighlightingByBlocks } from './highlight';

const COPIED_MS = 1200;

/// Writes text to the clipboard; false when the web view refused.
export const clipboard = {
  copyText: async (text: string): Promise<boolean> => {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      return false;
    }
  },
};

class HeaderWidget extends WidgetType {
  constructor(
    readonly lang: string,
    readonly title: string | null,
    readonly frame: FrameKind,
    readonly from: number,
    readonly to: number,
  ) {
    super();
  }
  eq(o: HeaderWidget) {
    return o.lang === this.lang && o.title === this.title && o.frame === this.frame && o.from === this.from && o.to === this.to;
  }
  toDOM(view: EditorView) {
    const head = document.createElement('div');
    head.className = `cm-ec-header cm-ec-header-${this.frame}`;
    if (this.frame === 'terminal') {
      const dots = head.appendChild(document.createElement('span'));
      dots.className = 'cm-ec-dots';
      dots.setAttribute('aria-hidden', 'true');
      for (let i = 0; i < 3; i++) dots.appendChild(document.createElement('span')).className = 'cm-ec-dot';
    }
    const title = head.appendChild(document.createElement('span'));
    title.className = 'cm-ec-title';
    title.textContent = this.title ?? (this.frame === 'terminal' ? 'Terminal' : this.lang || 'code');
    if (this.lang && this.title) {
      const tag = head.appendChild(document.createElement('span'));
      tag.className = 'cm-ec-lang';
      tag.textContent = this.lang;
    }
    const copy = head.appendChild(document.createElement('button'));
    copy.type = 'button';
    copy.className = 'cm-ec-copy';
    copy.textContent = 'Copy';
    copy.title = 'Copy code block';
    let timer: ReturnType<typeof setTimeout> | null = null;
    copy.addEventListener('mousedown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      const text = this.to > this.from ? view.state.sliceDoc(this.from, this.to) : '';
      void clipboard.copyText(text).then((ok) => {
        if (timer) clearTimeout(timer);
        copy.classList.remove('is-copied', 'is-failed');
        copy.classList.add(ok ? 'is-copied' : 'is-failed');
        copy.textContent = ok ? 'Copied' : 'Copy failed';
        timer = setTimeout(() => {
          copy.classList.remove('is-copied', 'is-failed');
          copy.textContent = 'Copy';
        }, COPIED_MS);
      });
    });
    return head;
  }
  ignoreEvent() {
    return true;
  }
}

class LineNumberWidget extends WidgetType {
  constructor(readonly n: number) {
    super();
  }
  eq(o: LineNumberWidget) {
    return o.n === this.n;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-ec-ln';
    span.setAttribute('aria-hidden', 'true');
    span.textContent = String(this.n);
    return span;
  }
  ignoreEvent() {
    return true;
  }
}

// Named, so the fences' hiding is told apart from drawn syntax inside code.
const hidden = Decoration.replace({ class: 'cm-ec-hidden' });
const FENCE_OPEN = /^(\s*)(`{3,}|~{3,})(.*)$/;

function build(view: EditorView): DecorationSet {
  const { state } = view;
  const doc = state.doc;
  const out: Range<Decoration>[] = [];
  const seen = new Set<number>();
  for (const { from, to } of view.visibleRanges)
    syntaxTree(state).iterate({
      from,
      to,
      enter: (n) => {
        if (n.name !== 'FencedCode') return undefined;
        if (seen.has(n.from)) return false;
        seen.add(n.from);
        const marks = n.node.getChildren('CodeMark');
        if (marks.length < 2) return false;
        const first = doc.lineAt(n.from);
        const last = doc.lineAt(n.to);
        if (selectionTouches(state.selection, first.from, last.to)) return false;
        const open = FENCE_OPEN.exec(first.text);
        // An indented fence has no options here: the info string counts from the line start.
        const info = open && open[1] === '' ? open[3] : '';
        const meta = parseFenceMeta(info.replace(/^[`~]*/, ''));
        const closeMark = marks[marks.length - 1];
        const hasClose = closeMark.from > marks[0].to && doc.lineAt(closeMark.from).number > first.number;
        const lastContent = hasClose ? doc.lineAt(closeMark.from).number - 1 : last.number;
        const contentFrom = first.number < doc.lines ? doc.line(first.number + 1).from : first.to;
        const contentTo = lastContent > first.number ? doc.line(lastContent).to : contentFrom;
        let title = meta.title;
        if (title === null && lastContent > first.number) {
          const t1 = doc.line(first.number + 1).text.trim();
          if (t1.startsWith('<!--') && t1.endsWith('-->') && t1.length >= 7) title = t1.slice(4, -3).trim();
        }
        const frameClass = `cm-ec-${meta.frame}`;
        const wrap = meta.wrap ? ' cm-ec-wrap' : '';
        out.push(Decoration.line({ class: `cm-cb-head cm-ec-frame ${frameClass} cm-ec-first${wrap}` }).range(first.from));
        out.push(
          Decoration.widget({ widget: new HeaderWidget(meta.lang, title, meta.frame, contentFrom, Math.max(contentFrom, contentTo)), side: -1 }).range(
            first.from,
          ),
        );
        const fenceStart = first.from + (open?.[1].length ?? 0);
        if (first.to > fenceStart) out.push(hidden.range(fenceStart, first.to));
        const diff = meta.lang.toLowerCase() === 'diff';
        for (let ln = first.number + 1, k = 1; ln <= lastContent; ln++, k++) {
          const line = doc.line(ln);
          let cls = `cm-ec-frame ${frameClass} cm-ec-body${wrap}${meta.showLineNumbers ? ' cm-ec-numbered' : ''}`;
          if (diff) {
            const body = line.text.trimStart();
            if (body.startsWith('+') && !body.startsWith('+++')) cls += ' cm-ec-ins';
            else if (body.startsWith('-') && !body.startsWith('---')) cls += ' cm-ec-del';
          }
          if (meta.ins.has(k)) cls += ' cm-ec-ins';
          else if (meta.del.has(k)) cls += ' cm-ec-del';
          else if (meta.mark.has(k)) cls += ' cm-ec-mark';
          if (ln === lastContent) cls += ' cm-ec-last';
          out.push(Decoration.line({ class: cls }).range(line.from));
          if (meta.showLineNumbers)
            out.push(Decoration.widget({ widget: new LineNumberWidget(meta.startLineNumber + k - 1), side: -1 }).range(line.from));
        }
        if (hasClose) {
          const close = doc.lineAt(closeMark.from);
          if (closeMark.to > closeMark.from) out.push(hidden.range(closeMark.from, closeMark.to));
          out.push(Decoration.line({ class: `cm-ec-frame ${frameClass} cm-ec-close` }).range(close.from));
        }
        return false;
      },
    });
  return Decoration.set(out, true);
}

const framePlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = build(view);
    }
    update(u: ViewUpdate) {
      if (u.docChanged || u.viewportChanged || u.selectionSet || syntaxTree(u.startState) !== syntaxTree(u.state))
        this.decorations = build(u.view);
    }
  },
  { decorations: (p) => p.decorations },
);

/// Token classes for code (and the Markdown tokens with the same tags).
export const codeHighlightStyle = HighlightStyle.define([
  { tag: t.keyword, class: 'cm-cb-kw' },
  { tag: [t.string, t.special(t.string), t.regexp], class: 'cm-cb-str' },
  { tag: t.comment, class: 'cm-cb-com' },
  { tag: [t.number, t.integer, t.float], class: 'cm-cb-num' },
  { tag: [t.function(t.variableName), t.function(t.propertyName)], class: 'cm-cb-fn' },
  { tag: [t.typeName, t.className, t.namespace], class: 'cm-cb-type' },
  { tag: [t.propertyName, t.attributeName], class: 'cm-cb-prop' },
  { tag: [t.operator, t.punctuation], class: 'cm-cb-op' },
  { tag: [t.bool, t.atom, t.null], class: 'cm-cb-bool' },
  { tag: [t.definition(t.variableName), t.definition(t.propertyName)], class: 'cm-cb-def' },
]);

const mix = (pct: number) => `color-mix(in srgb, var(--accent) ${pct}%, var(--text))`;
const sans = 'var(--font-ui)';

const theme = EditorView.baseTheme({
  '.cm-cb-kw': { color: 'var(--accent)' },
  '.cm-cb-str': { color: mix(60) },
  '.cm-cb-com': { color: 'var(--text-faint)', fontStyle: 'italic' },
  '.cm-cb-num': { color: mix(75) },
  '.cm-cb-fn': { color: mix(35) },
  '.cm-cb-type': { color: mix(50) },
  '.cm-cb-prop': { color: mix(25) },
  '.cm-cb-op': { color: 'var(--text-dim)' },
  '.cm-cb-bool': { color: 'var(--accent-2)' },
  '.cm-cb-def': { color: 'var(--text)', fontWeight: '550' },
  '.cm-line.cm-ec-frame:is(.cm-ec-code, .cm-ec-terminal)': {
    background: 'color-mix(in srgb, var(--code-bg, var(--bg-2)) 92%, var(--bg-0)) !important',
    borderLeft: '1px solid var(--border-soft)',
    borderRight: '1px solid var(--border-soft)',
    paddingLeft: '.85rem !important',
    paddingRight: '.85rem !important',
  },
  '.cm-line.cm-ec-frame.cm-ec-terminal': { background: 'color-mix(in srgb, var(--bg-0) 70%, #0a0c10) !important' },
  '.cm-line.cm-ec-first:is(.cm-ec-code, .cm-ec-terminal)': {
    borderTop: '1px solid var(--border-soft)',
    borderTopLeftRadius: 'var(--radius-2)',
    borderTopRightRadius: 'var(--radius-2)',
    paddingTop: '.15em !important',
    paddingBottom: '.15em !important',
    minHeight: '1.85em',
  },
  '.cm-line.cm-ec-last:is(.cm-ec-code, .cm-ec-terminal)': {
    borderBottom: '1px solid var(--border-soft)',
    borderBottomLeftRadius: 'var(--radius-2)',
    borderBottomRightRadius: 'var(--radius-2)',
    paddingBottom: '.55em !important',
  },
  '.cm-line.cm-ec-none.cm-cb-head': { position: 'relative' },
  '.cm-line.cm-ec-close': {
    height: '0 !important',
    minHeight: '0 !important',
    maxHeight: '0 !important',
    padding: '0 !important',
    margin: '0 !important',
    border: 'none !important',
    overflow: 'hidden',
    opacity: '0',
    pointerEvents: 'none',
    fontSize: '0 !important',
    lineHeight: '0 !important',
  },
  '.cm-line.cm-ec-wrap': { whiteSpace: 'pre-wrap', wordBreak: 'break-word' },
  '.cm-ec-header': {
    display: 'inline-flex',
    alignItems: 'center',
    gap: '.55rem',
    width: 'calc(100% - .25rem)',
    maxWidth: '100%',
    padding: '.2rem .15rem .35rem 0',
    margin: '0',
    lineHeight: '1.2',
    userSelect: 'none',
    boxSizing: 'border-box',
  },
  '.cm-ec-header-none': { position: 'absolute', top: '.45em', right: '.75rem', width: 'auto', padding: '0', justifyContent: 'flex-end' },
  '.cm-ec-dots': { display: 'inline-flex', gap: '5px', marginRight: '2px' },
  '.cm-ec-dot': { width: '8px', height: '8px', borderRadius: '50%', background: 'var(--text-faint)', opacity: '.55' },
  '.cm-ec-dot:nth-child(1)': { background: '#ff5f56', opacity: '.9' },
  '.cm-ec-dot:nth-child(2)': { background: '#ffbd2e', opacity: '.9' },
  '.cm-ec-dot:nth-child(3)': { background: '#27c93f', opacity: '.9' },
  '.cm-ec-title': {
    fontFamily: sans,
    fontSize: 'var(--fs-xs)',
    color: 'var(--text-dim)',
    fontWeight: '550',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
    minWidth: '0',
    flex: '1 1 auto',
  },
  '.cm-ec-lang': { fontFamily: sans, fontSize: '.65rem', color: 'var(--text-faint)', textTransform: 'uppercase', letterSpacing: '.06em', flex: '0 0 auto' },
  '.cm-ec-copy': {
    fontFamily: sans,
    fontSize: '.75rem',
    color: 'var(--text-faint)',
    background: 'transparent',
    border: 'none',
    padding: '.1rem .4rem',
    borderRadius: 'var(--radius-1)',
    cursor: 'pointer',
    marginLeft: 'auto',
    flex: '0 0 auto',
  },
  '.cm-ec-copy:hover': { color: 'var(--text)', background: 'var(--bg-hover)' },
  '.cm-ec-copy.is-copied': { color: 'var(--accent)' },
  '.cm-ec-copy.is-failed': { color: 'var(--danger)' },
  '.cm-line.cm-ec-numbered': { paddingLeft: '2.75rem !important' },
  '.cm-ec-ln': {
    display: 'inline-block',
    position: 'relative',
    width: '0',
    left: '-2.35rem',
    textAlign: 'right',
    fontFamily: 'var(--font-mono)',
    fontSize: '.75em',
    color: 'var(--text-faint)',
    opacity: '.75',
    userSelect: 'none',
    pointerEvents: 'none',
  },
  '.cm-line.cm-ec-mark': {
    background: 'color-mix(in srgb, var(--accent) 14%, transparent) !important',
    boxShadow: 'inset 3px 0 0 var(--accent)',
  },
  '.cm-line.cm-ec-ins': { background: 'rgba(34, 197, 94, .16) !important', boxShadow: 'inset 3px 0 0 #22c55e' },
  '.cm-line.cm-ec-del': {
    background: 'color-mix(in srgb, var(--danger, #ef4444) 14%, transparent) !important',
    boxShadow: 'inset 3px 0 0 var(--danger, #ef4444)',
  },
  'html.wx-light & .cm-line.cm-ec-ins': { background: 'rgba(22, 163, 74, .12) !important' },
  'html.wx-light & .cm-line.cm-ec-del': { background: 'rgba(220, 38, 38, .10) !important' },
});

/// Code-block frames and the highlight style of code.
export const codeFrames: Extension = [framePlugin, syntaxHighlightingByBlocks(codeHighlightStyle), theme];
