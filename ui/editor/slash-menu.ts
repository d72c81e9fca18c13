// The slash menu: "/" at a line start or after white space opens a list below it, narrowed by
// what follows. Markdown notes list the app's commands; MDX notes list the site's components,
// ten Markdown blocks and the commands. Choosing an entry replaces the slash and its query.

import { EditorSelection, Prec, StateEffect, StateField, type EditorState, type Extension } from '@codemirror/state';
import { EditorView, keymap, showTooltip, type Tooltip } from '@codemirror/view';
import { paletteRows } from '../core/commands/palette';
import { effectiveHotkey, formatCombo, runCommand, type AppCommand } from '../core/commands/registry.svelte';
import { app, clearStatusAfter } from '../core/state.svelte';
import { syntaxTree } from '@codemirror/language';
import type { SyntaxNode } from '@lezer/common';
import { codePlaceNodes, frontmatterEndWithin20k } from './code-places';
import { importEdit, slashComponentText, type Component } from './components';
import { containerPrefix, continuationPrefix } from './container-prefix';

/// What an MDX note's menu lists its components from.
export type ComponentSource = () => { getComponents(): readonly Component[] };

export type SlashEntry =
  | { kind: 'component'; label: string; detail: string; component: Component }
  | { kind: 'block'; label: string; text: string; caret: number }
  | { kind: 'command'; label: string; detail: string; command: AppCommand };

type Session = { from: number; query: string; selected: number };
type MenuState = { session: Session | null; dismissedFrom: number };

/// The ten blocks: label, text and the caret's offset in it.
export const slashBlocks: readonly { label: string; text: string; caret: number }[] = [
  { label: 'Heading 1', text: '# ', caret: 2 },
  { label: 'Heading 2', text: '## ', caret: 3 },
  { label: 'Heading 3', text: '### ', caret: 4 },
  { label: 'Bullet list', text: '- ', caret: 2 },
  { label: 'Numbered list', text: '1. ', caret: 3 },
  { label: 'Quote', text: '> ', caret: 2 },
  { label: 'Callout', text: '> [!note] ', caret: 10 },
  { label: 'Code block', text: '```\n\n```', caret: 4 },
  { label: 'Divider', text: '---\n', caret: 4 },
  { label: 'Table', text: '| Column | Column |\n| --- | --- |\n|  |  |\n', caret: 2 },
];

function commandEntries(query: string): SlashEntry[] {
  return paletteRows(query)
    .slice(0, 100)
    .map(({ command }) => ({ kind: 'command', label: command.name, detail: formatCombo(effectiveHotkey(command)), command }));
}

/// The entries for a query: commands only without a component source or for a query of several
/// words; else components, blocks, then commands.
export function slashEntries(query: string, source: ComponentSource | null): SlashEntry[] {
  if (!source) return commandEntries(query);
  const q = query.toLowerCase();
  if (/\s/.test(q.trim())) return commandEntries(query);
  const ranked: { c: Component; rank: number }[] = [];
  for (const c of source().getComponents()) {
    const name = c.name.toLowerCase();
    const rank = q === '' ? 1 : name.startsWith(q) ? 0 : name.includes(q) ? 1 : -1;
    if (rank >= 0) ranked.push({ c, rank });
  }
  ranked.sort((a, b) => a.rank - b.rank || a.c.name.localeCompare(b.c.name));
  const components: SlashEntry[] = ranked
    .slice(0, 30)
    .map(({ c }) => ({ kind: 'component', label: c.name, detail: c.importPath, component: c }));
  const blocks: SlashEntry[] = slashBlocks
    .filter((b) => b.label.toLowerCase().includes(q))
    .map((b) => ({ kind: 'block', ...b }));
  return [...components, ...blocks, ...commandEntries(query)];
}

const TRIGGER = /(^|\s)\/([^\n/]{0,40})$/;

const moveSelected = StateEffect.define<number>();
const dismiss = StateEffect.define<null>();

// The text just before the cursor is code (or an MDX statement, tag or expression); what follows
// the cursor does not count, so a slash typed right before a tag still opens the menu.
function inCodeBefore(state: EditorState, pos: number): boolean {
  for (let n: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent)
    if (/code/i.test(n.name) || codePlaceNodes.has(n.name)) return true;
  return false;
}

function follow(state: EditorState, prev: MenuState, source: ComponentSource | null): MenuState {
  const main = state.selection.main;
  if (!main.empty) return { session: null, dismissedFrom: prev.dismissedFrom };
  const line = state.doc.lineAt(main.head);
  const m = TRIGGER.exec(line.text.slice(0, main.head - line.from));
  if (!m) return { session: null, dismissedFrom: -1 };
  const from = line.from + m.index + m[1].length;
  const query = m[2];
  const closed = { session: null, dismissedFrom: prev.dismissedFrom };
  if (from === prev.dismissedFrom) return closed;
  if (inCodeBefore(state, main.head) || main.head < frontmatterEndWithin20k(state.doc)) return closed;
  if (slashEntries(query, source).length === 0) return closed;
  const selected = prev.session && prev.session.query === query ? prev.session.selected : 0;
  return { session: { from, query, selected }, dismissedFrom: -1 };
}

function menuField(source: ComponentSource | null) {
  return StateField.define<MenuState>({
    create: () => ({ session: null, dismissedFrom: -1 }),
    update(value, tr) {
      let next = value;
      if (tr.docChanged) {
        // The slash and the dismissed one move with the text typed before them.
        next = {
          session: next.session && { ...next.session, from: tr.changes.mapPos(next.session.from, 1) },
          dismissedFrom: next.dismissedFrom < 0 ? -1 : tr.changes.mapPos(next.dismissedFrom, 1),
        };
      }
      for (const e of tr.effects) {
        if (e.is(dismiss) && next.session) return { session: null, dismissedFrom: next.session.from };
        if (e.is(moveSelected) && next.session) {
          const count = slashEntries(next.session.query, source).length;
          const selected = (((next.session.selected + e.value) % count) + count) % count;
          next = { ...next, session: { ...next.session, selected } };
        }
      }
      if (tr.docChanged || tr.selection) next = follow(tr.state, next, source);
      return next;
    },
  });
}

/// A text of several lines inserted on a line inside a list item or quote: every later line
/// takes the container's indent, or the block would end the item there. The caret's offset in
/// the text moves with it.
function indentedInsert(state: EditorState, at: number, text: string, caret: number): { text: string; caret: number } {
  const line = state.doc.lineAt(at);
  const indent = continuationPrefix(containerPrefix(line.text.slice(0, at - line.from)));
  if (indent === '' || !text.includes('\n')) return { text, caret };
  const breaksBefore = text.slice(0, caret).split('\n').length - 1;
  return { text: text.replace(/\n/g, '\n' + indent), caret: caret + breaksBefore * indent.length };
}

/// Carries out an entry: the slash and its query are replaced by what the entry stands for.
function choose(view: EditorView, field: StateField<MenuState>, source: ComponentSource | null, index: number): boolean {
  const session = view.state.field(field).session;
  if (!session) return false;
  const entries = slashEntries(session.query, source);
  if (entries.length === 0) return true;
  const entry = entries[Math.max(0, Math.min(index, entries.length - 1))];
  const { from } = session;
  const to = view.state.selection.main.head;
  if (entry.kind === 'command') {
    view.dispatch({ changes: { from, to }, selection: { anchor: from }, userEvent: 'input.complete' });
    // After this update has finished; running it records it as recent.
    queueMicrotask(() => runCommand(entry.command.id));
    return true;
  }
  if (entry.kind === 'block') {
    const block = indentedInsert(view.state, from, entry.text, entry.caret);
    view.dispatch({
      changes: { from, to, insert: block.text },
      selection: { anchor: from + block.caret },
      userEvent: 'input.complete',
      scrollIntoView: true,
    });
    return true;
  }
  const c = entry.component;
  const bare = slashComponentText(c);
  const tag = indentedInsert(view.state, from, bare.text, bare.caret);
  const edit = c.importPath ? importEdit(view.state, c.name, c.importPath, c.importKind === 'named') : null;
  let caret: number;
  let changes;
  if (edit && edit.from === from) {
    changes = [{ from, to, insert: edit.insert + tag.text }];
    caret = from + edit.insert.length + tag.caret;
  } else {
    changes = [{ from, to, insert: tag.text }, ...(edit ? [{ from: edit.from, insert: edit.insert }] : [])];
    caret = from + tag.caret + (edit && edit.from < from ? edit.insert.length : 0);
  }
  view.dispatch({ changes, selection: EditorSelection.cursor(caret), userEvent: 'input.complete', scrollIntoView: true });
  if (edit) {
    app.status = `Imported ${c.name} from ${c.importPath}`;
    clearStatusAfter(3_000);
  }
  return true;
}

function menuDom(view: EditorView, state: MenuState, source: ComponentSource | null, pick: (i: number) => void): HTMLElement {
  const box = document.createElement('div');
  box.className = 'wx-slash-menu';
  const list = document.createElement('ul');
  list.setAttribute('role', 'listbox');
  box.appendChild(list);
  const session = state.session!;
  const entries = slashEntries(session.query, source);
  const heads = { component: 'Components', block: 'Blocks', command: 'Commands' } as const;
  let group = '';
  let chosen: HTMLElement | null = null;
  entries.forEach((entry, i) => {
    if (source && entry.kind !== group) {
      group = entry.kind;
      const head = document.createElement('li');
      head.className = 'wx-slash-header';
      head.textContent = heads[entry.kind];
      list.appendChild(head);
    }
    const item = document.createElement('li');
    item.className = 'wx-slash-item';
    item.setAttribute('role', 'option');
    if (i === session.selected) {
      item.classList.add('wx-slash-selected');
      item.setAttribute('aria-selected', 'true');
      chosen = item;
    }
    const label = document.createElement('span');
    label.className = 'wx-slash-label';
    label.textContent = entry.label;
    item.appendChild(label);
    if (entry.kind !== 'block' && entry.detail !== '') {
      const detail = document.createElement('span');
      detail.className = 'wx-slash-detail';
      detail.textContent = entry.detail;
      item.appendChild(detail);
    }
    // A press picks the entry without moving the editor's cursor.
    item.addEventListener('mousedown', (e) => {
      e.preventDefault();
      pick(i);
    });
    list.appendChild(item);
  });
  queueMicrotask(() => (chosen as HTMLElement | null)?.scrollIntoView({ block: 'nearest' }));
  void view;
  return box;
}

const menuTheme = EditorView.baseTheme({
  '.cm-tooltip.wx-slash-menu': {
    background: 'var(--bg-2)',
    border: '1px solid var(--border)',
    borderRadius: '12px',
    overflow: 'hidden',
    boxShadow: 'var(--shadow-2, 0 4px 16px rgba(0, 0, 0, .35))',
    minWidth: '220px',
    maxWidth: '340px',
  },
  '.wx-slash-menu ul': { listStyle: 'none', margin: '0', padding: '4px', maxHeight: '18em', overflowY: 'auto', fontSize: '13px' },
  '.wx-slash-header': {
    padding: '5px 10px 3px',
    fontSize: '10.5px',
    textTransform: 'uppercase',
    letterSpacing: '.06em',
    color: 'var(--text-faint)',
  },
  '.wx-slash-item': {
    display: 'flex',
    alignItems: 'baseline',
    gap: '8px',
    padding: '5px 10px',
    borderRadius: '6px',
    color: 'var(--text)',
    cursor: 'pointer',
  },
  '.wx-slash-item:hover': { background: 'var(--bg-0)' },
  '.wx-slash-item.wx-slash-selected': { background: 'var(--bg-active, var(--bg-0))' },
  '.wx-slash-label': { flex: '1 1 auto', minWidth: '0', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
  '.wx-slash-detail': {
    marginLeft: 'auto',
    fontSize: '11px',
    color: 'var(--text-dim)',
    whiteSpace: 'nowrap',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    maxWidth: '55%',
  },
});

/// The slash menu, with the component source of an MDX note or none.
export function slashMenu(source: ComponentSource | null): Extension {
  const field = menuField(source);
  const open = (view: EditorView) => view.state.field(field).session !== null;
  const tooltip = showTooltip.compute([field], (state): Tooltip | null => {
    const value = state.field(field);
    if (!value.session) return null;
    return {
      pos: value.session.from,
      above: false,
      create: (view) => ({ dom: menuDom(view, value, source, (i) => choose(view, field, source, i)) }),
    };
  });
  const keys = Prec.highest(
    keymap.of([
      { key: 'ArrowDown', run: (v) => open(v) && (v.dispatch({ effects: moveSelected.of(1) }), true) },
      { key: 'ArrowUp', run: (v) => open(v) && (v.dispatch({ effects: moveSelected.of(-1) }), true) },
      { key: 'Enter', run: (v) => open(v) && choose(v, field, source, v.state.field(field).session!.selected) },
      { key: 'Tab', run: (v) => open(v) && choose(v, field, source, v.state.field(field).session!.selected) },
      { key: 'Escape', run: (v) => open(v) && (v.dispatch({ effects: dismiss.of(null) }), true) },
    ]),
  );
  return [field, tooltip, keys, menuTheme];
}
