// Between the component builder and the editor: the list the builder offers, and the insertion
// or tag rewrite it decided on, done once the dialog has gone and the editor has its focus back.

import { tick } from 'svelte';
import { editorView, insertComponentAtCursor, replaceEditedComponent } from '../editor/host/host';
import { app } from '../core/state.svelte';
import { componentCatalogue, type Component, type ComponentEdit } from '../editor/components';
import type { AppCommand } from '../core/commands/registry.svelte';

/// The site's components, then the built-ins it does not override.
export const builderComponents = (): Component[] => componentCatalogue(app.components, app.themeFamily);

async function settled(run: () => void) {
  await tick();
  editorView()?.focus();
  run();
}

export function insertChosen(c: Component, enabled: Set<string>, directive: string) {
  void settled(() => insertComponentAtCursor(c, { enabledProps: [...enabled], directive }));
}

export function replaceChosen(edit: ComponentEdit, c: Component, enabled: Set<string>, directive: string) {
  void settled(() => replaceEditedComponent(edit, c, { enabledProps: [...enabled], directive }));
}

/// `insert-component`: the builder for a new component in an MDX note.
export function insertComponentRow(): AppCommand {
  return {
    id: 'insert-component',
    name: 'Insert MDX component',
    hotkey: 'Ctrl+Alt+C',
    when: () => app.view === 'editor' && app.active != null && /\.mdx$/i.test(app.active),
    run: () => {
      app.componentEdit = null;
      app.componentBuilderOpen = true;
    },
  };
}
