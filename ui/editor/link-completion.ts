// Link targets offered while writing: "[[" lists the site's pages and inserts a Markdown link,
// "](" lists them by destination, "](#" lists the note's headings. The pages come from a function
// the app registers; until it does, nothing is offered (as on a site without routed pages).

import {
  acceptCompletion,
  autocompletion,
  type Completion,
  type CompletionContext,
  type CompletionResult,
} from '@codemirror/autocomplete';
import { syntaxTree } from '@codemirror/language';
import { Prec, type Extension } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import { headingList } from '../core/text/headings';
import { frontmatterEndWithin20k } from './code-places';

/// A page a link may point to: its path in the vault, title, site address and the destination a
/// link to it carries in the site's link form.
export type LinkCandidate = { relPath: string; title: string; url: string; dest: string };

let candidates: () => LinkCandidate[] = () => [];

/// Registers the function that answers the current candidates (asked once per request).
export function setLinkCandidates(fn: (() => LinkCandidate[]) | null) {
  candidates = fn ?? (() => []);
}

const CAP = 50;
const collator = new Intl.Collator();

function nameOf(relPath: string): string {
  const parts = relPath.replace(/\\/g, '/').split('/').filter((p) => p !== '');
  const last = (parts[parts.length - 1] ?? '').replace(/\.(md|mdx|markdown)$/i, '');
  return last.toLowerCase() === 'index' && parts.length > 1 ? parts[parts.length - 2] : last;
}

function quiet(context: CompletionContext): boolean {
  const { state, pos } = context;
  for (let n: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent)
    if (/code/i.test(n.name)) return true;
  const end = frontmatterEndWithin20k(state.doc);
  return end >= 0 && pos < end;
}

type Ranked = { c: LinkCandidate; rank: number };

function ranked(list: LinkCandidate[], rank: (c: LinkCandidate) => number): LinkCandidate[] {
  const out: Ranked[] = [];
  for (const c of list) {
    const r = rank(c);
    if (r >= 0) out.push({ c, rank: r });
  }
  out.sort((a, b) => a.rank - b.rank || a.c.title.length - b.c.title.length || collator.compare(a.c.title, b.c.title));
  return out.slice(0, CAP).map((r) => r.c);
}

const routed = () => candidates().filter((c) => c.url !== '');

function wikiSource(context: CompletionContext): CompletionResult | null {
  const before = context.matchBefore(/\[\[[^[\]]*$/);
  if (!before) return null;
  const query = before.text.slice(2);
  if (query.includes('|') || quiet(context)) return null;
  const all = routed();
  const q = query.toLowerCase();
  const list =
    q === ''
      ? all.slice(0, CAP)
      : ranked(all, (c) => {
          const title = c.title.toLowerCase();
          const name = nameOf(c.relPath).toLowerCase();
          if (title.startsWith(q)) return 0;
          if (title.includes(q)) return 1;
          if (name.startsWith(q)) return 2;
          if (name.includes(q)) return 3;
          if (c.relPath.toLowerCase().includes(q)) return 4;
          return -1;
        });
  if (list.length === 0) return null;
  const options: Completion[] = list.map((c) => ({
    label: c.title,
    detail: c.dest,
    type: 'link',
    apply: (view, _completion, _from, to) => {
      const after = view.state.sliceDoc(to, to + 2);
      const end = to + (after === ']]' ? 2 : after.startsWith(']') ? 1 : 0);
      const insert = `[${c.title.replace(/[[\]]/g, (b) => '\\' + b)}](${c.dest})`;
      view.dispatch({
        changes: { from: before.from, to: end, insert },
        selection: { anchor: before.from + insert.length },
        userEvent: 'input.complete',
      });
    },
  }));
  return { from: before.from + 2, to: context.pos, options, filter: false };
}

function headingSource(context: CompletionContext, from: number, typed: string): CompletionResult | null {
  if (quiet(context)) return null;
  const q = typed.slice(1).toLowerCase();
  const headings = headingList(context.state.doc.toString())
    .filter((h) => q === '' || h.anchor.includes(q) || h.text.toLowerCase().includes(q))
    .slice(0, CAP);
  if (headings.length === 0) return null;
  return {
    from,
    to: context.pos,
    filter: false,
    options: headings.map((h) => ({ label: h.text, detail: '#' + h.anchor, type: 'text', apply: '#' + h.anchor })),
  };
}

function destinationSource(context: CompletionContext): CompletionResult | null {
  const m = context.matchBefore(/(!?)\[[^\]\n]*\]\(([^()\s]*)$/);
  if (!m) return null;
  const parts = /(!?)\[[^\]\n]*\]\(([^()\s]*)$/.exec(m.text)!;
  if (parts[1] === '!') return null;
  const typed = parts[2];
  const from = context.pos - typed.length;
  if (typed.startsWith('#')) return headingSource(context, from, typed);
  if (/^[a-z][a-z0-9+.-]*:/i.test(typed) || typed.startsWith('//') || quiet(context)) return null;
  const all = routed();
  const q = typed.toLowerCase();
  const list =
    q === ''
      ? all.slice(0, CAP)
      : ranked(all, (c) => {
          const url = c.url.toLowerCase();
          const dest = c.dest.toLowerCase();
          const title = c.title.toLowerCase();
          if (url.startsWith(q) || dest.startsWith(q)) return 0;
          if (title.startsWith(q)) return 1;
          if (title.includes(q)) return 2;
          if (url.includes(q) || dest.includes(q)) return 3;
          if (c.relPath.toLowerCase().includes(q)) return 4;
          return -1;
        });
  if (list.length === 0) return null;
  return {
    from,
    to: context.pos,
    filter: false,
    options: list.map((c) => ({
      label: c.title,
      detail: c.dest,
      type: 'link',
      apply: (view, _completion, start, to) => {
        const closed = view.state.sliceDoc(to, to + 1) === ')';
        const insert = closed ? c.dest : c.dest + ')';
        view.dispatch({
          changes: { from: start, to, insert },
          selection: { anchor: start + c.dest.length + 1 },
          userEvent: 'input.complete',
        });
      },
    })),
  };
}

const listTheme = EditorView.theme({
  '.cm-tooltip.cm-tooltip-autocomplete': {
    background: 'var(--bg-2)',
    border: '1px solid var(--border)',
    borderRadius: '12px',
    overflow: 'hidden',
    boxShadow: 'var(--shadow-2, 0 4px 16px rgba(0, 0, 0, 0.35))',
  },
  '.cm-tooltip.cm-tooltip-autocomplete > ul': { fontFamily: 'inherit', fontSize: '13px', maxHeight: '18em' },
  '.cm-tooltip.cm-tooltip-autocomplete > ul > li': {
    padding: '5px 10px',
    color: 'var(--text)',
    display: 'flex',
    alignItems: 'baseline',
    gap: '8px',
  },
  '.cm-tooltip.cm-tooltip-autocomplete > ul > li[aria-selected]': { background: 'var(--bg-active)', color: 'var(--text)' },
  '.cm-completionLabel': { flexShrink: '1', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
  '.cm-completionDetail': {
    marginLeft: 'auto',
    fontStyle: 'normal',
    fontSize: '11px',
    color: 'var(--text-dim)',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
    maxWidth: '55%',
  },
});

/// Link autocomplete in a note's editor.
export function linkCompletion(): Extension {
  return [
    autocompletion({
      override: [wikiSource, destinationSource],
      defaultKeymap: true,
      activateOnTyping: true,
      icons: false,
      maxRenderedOptions: CAP,
    }),
    Prec.high(keymap.of([{ key: 'Tab', run: acceptCompletion }])),
    listTheme,
  ];
}
