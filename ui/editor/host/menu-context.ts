// What the note editor's right-click menu asks of the app: the dialogs it opens, the heading-link
// command and the external-link opener.

import { app } from '../../core/state.svelte';
import { runCommand } from '../../core/commands/registry.svelte';
import { openExternalLink } from '../../core/messages/links';
import type { EditorMenuContext } from '../context-menu';
import type { EditorView } from '@codemirror/view';

export function editorMenuContext(view: EditorView, path: string | null): EditorMenuContext {
  return {
    insertLink: () => {
      const sel = view.state.selection.main;
      app.linkSelText = view.state.sliceDoc(sel.from, sel.to);
      app.linkPickerOpen = true;
    },
    copyHeadingLink: () => void runCommand('copy-heading-link'),
    openExternal: (url) => void openExternalLink(url),
    isMdx: () => /\.mdx$/i.test(path ?? ''),
    insertComponent: () => {
      app.componentEdit = null;
      app.componentBuilderOpen = true;
    },
    insertImage: () => {
      app.insertImageDest = 'body';
      app.insertImageOpen = true;
    },
  };
}
