// The note editor's right-click menu: link actions, clipboard, formatting, a link to the heading
// above, insert dialogs and Select all, with spelling suggestions first on a misspelled word. The
// menu is the window's one shared context menu; this file only builds its entries.

import { syntaxTree } from '@codemirror/language';
import { EditorSelection, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { shell } from '../core/bridge';
import arrowSquareOut from '@phosphor-icons/core/assets/regular/arrow-square-out.svg?raw';
import copyIcon from '@phosphor-icons/core/assets/regular/copy.svg?raw';
import clipboardText from '@phosphor-icons/core/assets/regular/clipboard-text.svg?raw';
import scissors from '@phosphor-icons/core/assets/regular/scissors.svg?raw';
import textB from '@phosphor-icons/core/assets/regular/text-b.svg?raw';
import textItalic from '@phosphor-icons/core/assets/regular/text-italic.svg?raw';
import textStrikethrough from '@phosphor-icons/core/assets/regular/text-strikethrough.svg?raw';
import codeIcon from '@phosphor-icons/core/assets/regular/code.svg?raw';
import linkSimple from '@phosphor-icons/core/assets/regular/link-simple.svg?raw';
import hashIcon from '@phosphor-icons/core/assets/regular/hash.svg?raw';
import selectionIcon from '@phosphor-icons/core/assets/regular/selection.svg?raw';
import bookOpen from '@phosphor-icons/core/assets/regular/book-open.svg?raw';
import plusCircle from '@phosphor-icons/core/assets/regular/plus-circle.svg?raw';
import { contextMenu, openMenuAt, separator, type MenuEntry } from '../core/context-menu.svelte';
import { toggleBold, toggleCode, toggleItalic, toggleStrikethrough } from '../core/commands/formatting';
import { plainInlineText } from '../core/text/headings';
import { spellAdd, spellSuggest } from '../core/client';

/// What the menu asks of the app, afresh at every opening.
export type EditorMenuContext = {
  insertLink: () => void;
  copyHeadingLink: () => void;
  openExternal: (url: string) => void;
  isMdx: () => boolean;
  insertComponent: () => void;
  insertImage: () => void;
};

export type Misspelling = { from: number; to: number; word: string };

/// The spell checker's marks: the misspelled word at a position, and the recheck after a word
/// joined the dictionary. Filled by the spell checker; without it the menu has no spelling part.
export const spelling: {
  misspellingAt: ((view: EditorView, pos: number) => Misspelling | null) | null;
  refresh: ((view: EditorView) => void) | null;
} = { misspellingAt: null, refresh: null };

const HEADING = /^#{1,6}[ \t]+(.+?)[ \t]*#*[ \t]*$/;
const LABEL_MAX = 28;

/// The plain text of the nearest heading at or above a line, or null.
export function headingLabelAbove(view: EditorView, lineNo: number): string | null {
  for (let n = lineNo; n >= 1; n--) {
    const m = HEADING.exec(view.state.doc.line(n).text);
    if (m) {
      const label = plainInlineText(m[1]).replace(/\s+/g, ' ').trim();
      return label === '' ? null : label;
    }
  }
  return null;
}

/// The link address at a position: an inline link's URL, a bare URL or an autolink.
export function linkAt(view: EditorView, pos: number): string | null {
  const { state } = view;
  for (let n: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, 1); n; n = n.parent) {
    if (n.name === 'Link') {
      const url = n.getChild('URL');
      return url ? state.sliceDoc(url.from, url.to) : null;
    }
    if (n.name === 'URL' || n.name === 'Autolink')
      return state.sliceDoc(n.from, n.to).replace(/^</, '').replace(/>$/, '');
  }
  return null;
}

const cut = (label: string, text: string) => (text.length > LABEL_MAX ? text.slice(0, LABEL_MAX) + '…' : label);

async function writeClipboard(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

function copySelection(view: EditorView, andDelete: boolean) {
  const sel = view.state.selection.main;
  if (sel.empty) return;
  const text = view.state.sliceDoc(sel.from, sel.to);
  void writeClipboard(text).then((ok) => {
    if (!ok || !andDelete || view.state.readOnly) return;
    view.dispatch({ changes: { from: sel.from, to: sel.to }, userEvent: 'delete.cut' });
    view.focus();
  });
}

async function paste(view: EditorView) {
  if (view.state.readOnly) return;
  let text: string;
  try {
    text = await shell.readClipboardText();
  } catch {
    return;
  }
  if (text === '' || view.state.readOnly) return;
  const sel = view.state.selection.main;
  view.dispatch({
    changes: { from: sel.from, to: sel.to, insert: text },
    selection: EditorSelection.cursor(sel.from + text.length),
    userEvent: 'input.paste',
  });
  view.focus();
}

function baseEntries(view: EditorView, ctx: EditorMenuContext, pos: number): MenuEntry[] {
  const selected = !view.state.selection.main.empty;
  const link = linkAt(view, pos);
  const label = headingLabelAbove(view, view.state.doc.lineAt(pos).number);
  const entries: MenuEntry[] = [];
  if (link !== null)
    entries.push(
      { label: 'Open link', icon: arrowSquareOut, run: () => ctx.openExternal(link) },
      { label: 'Copy link address', icon: copyIcon, run: () => void writeClipboard(link) },
      separator,
    );
  if (selected)
    entries.push(
      { label: 'Cut', icon: scissors, run: () => copySelection(view, true) },
      { label: 'Copy', icon: copyIcon, run: () => copySelection(view, false) },
    );
  entries.push({ label: 'Paste', icon: clipboardText, run: () => void paste(view) });
  if (selected)
    entries.push(
      separator,
      { label: 'Bold', icon: textB, run: () => toggleBold(view) },
      { label: 'Italic', icon: textItalic, run: () => toggleItalic(view) },
      { label: 'Strikethrough', icon: textStrikethrough, run: () => toggleStrikethrough(view) },
      { label: 'Code', icon: codeIcon, run: () => toggleCode(view) },
      { label: 'Link…', icon: linkSimple, run: () => ctx.insertLink() },
    );
  entries.push(separator);
  if (label !== null)
    entries.push({ label: `Copy link to “${cut(label, label)}”`, icon: hashIcon, run: () => ctx.copyHeadingLink() });
  entries.push({ label: 'Insert image…', icon: linkSimple, run: () => ctx.insertImage() });
  if (ctx.isMdx()) entries.push({ label: 'Insert component…', icon: codeIcon, run: () => ctx.insertComponent() });
  entries.push(separator, {
    label: 'Select all',
    icon: selectionIcon,
    run: () => {
      view.dispatch({ selection: EditorSelection.range(0, view.state.doc.length) });
      view.focus();
    },
  });
  return entries;
}

function spellingEntries(view: EditorView, word: Misspelling, suggestions: string[] | null): MenuEntry[] {
  const out: MenuEntry[] = [];
  if (suggestions === null) out.push({ label: 'Checking spelling…', disabled: true, run: () => {} });
  else if (suggestions.length === 0) out.push({ label: 'No suggestions', disabled: true, run: () => {} });
  else
    for (const s of suggestions)
      out.push({
        label: s,
        icon: bookOpen,
        run: () => {
          // The user may have edited the text since the menu opened: only the word itself is replaced.
          if (view.state.readOnly || view.state.sliceDoc(word.from, word.to) !== word.word) return;
          view.dispatch({
            changes: { from: word.from, to: word.to, insert: s },
            selection: EditorSelection.cursor(word.from + s.length),
            userEvent: 'input.replace',
          });
          view.focus();
        },
      });
  out.push(
    separator,
    {
      label: `Add “${word.word}” to dictionary`,
      icon: plusCircle,
      run: () => {
        spellAdd(word.word).then(
          () => spelling.refresh?.(view),
          () => {},
        );
      },
    },
    separator,
  );
  return out;
}

/// The right-click menu of a note's editor.
export function editorContextMenu(context: (view: EditorView) => EditorMenuContext): Extension {
  return EditorView.domEventHandlers({
    contextmenu(event, view) {
      const target = event.target as Element | null;
      if (event.shiftKey || target?.closest?.('.wx-fm-container, .wx-banner')) return false;
      const at = { x: event.clientX, y: event.clientY };
      const pos = view.posAtCoords(at) ?? view.posAtCoords(at, false);
      if (pos === null || pos === undefined) return false;
      const main = view.state.selection.main;
      if (main.empty || pos < main.from || pos > main.to) view.dispatch({ selection: EditorSelection.cursor(pos) });
      const ctx = context(view);
      const base = baseEntries(view, ctx, pos);
      event.preventDefault();
      event.stopPropagation();
      const word = spelling.misspellingAt?.(view, pos) ?? null;
      if (!word) {
        openMenuAt(at.x, at.y, base);
        return true;
      }
      openMenuAt(at.x, at.y, [...spellingEntries(view, word, null), ...base]);
      const opened = contextMenu.entries;
      spellSuggest(word.word).then(
        (suggestions) => {
          // Only while this same menu is still open: a late answer never reopens a closed one.
          if (!contextMenu.open || contextMenu.entries !== opened) return;
          openMenuAt(at.x, at.y, [...spellingEntries(view, word, Array.isArray(suggestions) ? suggestions : []), ...base]);
        },
        () => {},
      );
      return true;
    },
  });
}
