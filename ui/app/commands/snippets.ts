// Text snippets: the settings' `textSnippets`, one registry row each, inserted at the editor's
// selection with their tokens filled in.

import type { EditorView } from '@codemirror/view';
import { formatDate } from '../../core/dates';
import { editorView } from '../../editor/host/host';
import { app, noteTitle } from '../../core/state.svelte';
import { settings, type TextSnippet } from '../../core/prefs/settings.svelte';
import type { AppCommand } from '../../core/commands/registry.svelte';

export type SnippetValues = { selection: string; date: string; time: string; title: string };

const TOKEN = /\{\{(selection|date|time|title|cursor)\}\}/g;

/// The body with its tokens replaced, and where the caret lands: the first cursor token (the
/// others stay as typed), else the end. The body is read once, so a token inside the selected
/// text or the title is left as it stands.
export function expandSnippet(body: string, values: SnippetValues): { text: string; caret: number } {
  let text = '';
  let caret = -1;
  let last = 0;
  for (const m of body.matchAll(TOKEN)) {
    text += body.slice(last, m.index);
    last = m.index + m[0].length;
    const token = m[1] as keyof SnippetValues | 'cursor';
    if (token !== 'cursor') text += values[token];
    else if (caret < 0) caret = text.length;
    else text += m[0];
  }
  text += body.slice(last);
  return { text, caret: caret < 0 ? text.length : caret };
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
