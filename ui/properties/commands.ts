// The registry rows of the properties panel: folding the front matter and adding a field.

import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { app, findTab } from '../core/state.svelte';
import { editorView } from '../editor/host/host';
import type { AppCommand } from '../core/commands/registry.svelte';
import { findBlock, propertiesCommand } from './properties-block';

const inEditor = () => app.active != null && app.view === 'editor';
const noteInEditor = () => inEditor() && (findTab(app.active!)?.kind ?? 'markdown') === 'markdown';

/// Inserts an empty block at the very top when the note has none, then activates "Add field".
export function addFrontmatterField(view: EditorView | null = editorView()): boolean {
  if (!view || app.editorMode === 'source') return false;
  const effects = [propertiesCommand.of('add-field'), EditorView.scrollIntoView(0, { y: 'start' })];
  if (findBlock(view.state.doc) === null)
    view.dispatch({ changes: { from: 0, insert: '---\n---\n' }, selection: EditorSelection.cursor(8), effects });
  else view.dispatch({ effects });
  return true;
}

export function toggleFrontmatterRow(): AppCommand {
  return {
    id: 'toggle-frontmatter',
    name: 'Fold frontmatter',
    hotkey: 'Ctrl+Alt+P',
    when: inEditor,
    run: () => {
      const view = editorView();
      if (view) view.dispatch({ effects: propertiesCommand.of('toggle') });
    },
  };
}

export function addFieldRow(): AppCommand {
  return { id: 'add-field', name: 'Add frontmatter field', hotkey: 'Ctrl+;', when: noteInEditor, run: () => addFrontmatterField() };
}
