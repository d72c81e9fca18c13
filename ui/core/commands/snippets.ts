// Text snippets: the settings' `textSnippets`, one registry row each, inserted at the editor's
// selection with their tokens filled in.

import type { EditorView } from '@codemirror/view';
import { formatDate } from '../dates';
import { editorView } from '../editor/host';
import { app, noteTitle } from '../state.svelte';
import { settings, type TextSnippet } from '../../prefs/settings.svelte';
import type { AppCommand } from './registry.svelte';

export type SnippetValues = { selection: string; date: string; time: string; title: string };

const CURSOR = '{{cursor}}';

/// The body with its tokens replaced, and where the caret lands: the first cursor token (the
/// others stay as typed), else the end.
export function expandSnippet(body: string, values: SnippetValues): { text: string; caret: number } {
  const filled = body
    .replaceAll('{{selection}}', () => values.selection)
    .replaceAll('{{date}}', () => values.date)
    .replaceAll('{{time}}', () => values.time)
    .replaceAll('{{title}}', () => values.title);
  const at = filled.indexOf(CURSOR);
  if (at < 0) return { text: filled, caret: filled.length };
  return { text: filled.slice(0, at) + filled.slice(at + CURSOR.length), caret: at };
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

/// Replaces the main selection by the snippet in one transaction, so one undo takes it back.
export function insertSnippet(view: EditorView, body: string, now = new Date()): void {
  const { from, to } = view.state.selection.main;
  const { text, caret } = expandSnippet(body, {
    selection: view.state.sliceDoc(from, to),
    date: formatDate(now, settings.dateFormat),
    time: `${twoDigits(now.getHours())}:${twoDigits(now.getMinutes())}`,
    title: app.active != null ? noteTitle(app.active) : '',
  });
  view.dispatch({
    changes: { from, to, insert: text },
    selection: { anchor: from + caret },
    userEvent: 'input.snippet',
    scrollIntoView: true,
  });
  view.focus();
}

const inEditor = () => app.active != null && app.view === 'editor';

/// One row per snippet, after every other row.
export function snippetRows(snippets: readonly TextSnippet[] = settings.textSnippets): AppCommand[] {
  return snippets.map((s) => ({
    id: `snippet:${s.id}`,
    name: `Insert: ${s.name}`,
    when: inEditor,
    run: () => {
      const view = editorView();
      if (!view) return false;
      insertSnippet(view, s.body);
      return true;
    },
  }));
}
