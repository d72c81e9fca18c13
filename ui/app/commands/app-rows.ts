// Registry rows the app root carries out itself: the site's configuration files, the window and
// documentation rows, the update check and Tab moving the focus out of the editor.

import { toggleTabFocusMode } from '@codemirror/commands';
import { openNewInstance, openUrl } from '../../core/client';
import { editorView } from '../../core/editor/host';
import { raiseToast } from '../../core/messages/toasts.svelte';
import { app, clearStatusAfter } from '../../core/state.svelte';
import { baseName } from '../../core/paths';
import { PRODUCT_PAGES } from '../../core/product-pages';
import { openFile, openProjectConfig } from '../../vault/entries';
import { relearnProject } from '../../vault/open';
import { checkForUpdates } from '../../core/update/updater.svelte';
import type { AppCommand } from '../../core/commands/registry.svelte';

const message = (e: unknown) => (e instanceof Error ? e.message : e == null ? '' : String(e));
const inEditor = () => app.active != null && app.view === 'editor';
const projectRecognised = () => app.project?.hasAstro === true;
const knownAstroConfig = () => app.siteConfigs?.astroConfig ?? null;

export function tabFocusRow(): AppCommand {
  return {
    id: 'tab-focus',
    name: 'Toggle Tab moving focus',
    when: inEditor,
    run: () => {
      const view = editorView();
      if (!view) return false;
      toggleTabFocusMode(view);
      view.focus();
      return true;
    },
  };
}

/// Shares Ctrl+Shift+, with `open-astro-config`, and stands before it so it wins while the file
/// is known; the other row then resolves the files first.
export function editAstroConfigRow(): AppCommand {
  return {
    id: 'edit-astro-config',
    name: 'Edit Astro config',
    hotkey: 'Ctrl+Shift+,',
    when: () => knownAstroConfig() != null,
    run: async () => {
      const file = knownAstroConfig();
      if (file) await openFile(file, baseName(file), 'text');
    },
  };
}

async function openDocs() {
  const address = PRODUCT_PAGES.docs;
  try {
    await openUrl(address);
  } catch (e) {
    raiseToast(`Could not open ${address}: ${message(e)}`, 'error');
  }
}

async function newWindow() {
  try {
    await openNewInstance(null);
  } catch (e) {
    app.status = message(e);
    clearStatusAfter(5000);
  }
}

/// The manual update check, with its notices.
export function updateRow(): AppCommand {
  return { id: 'check-for-updates', name: 'Check for updates', run: () => checkForUpdates(true) };
}

/// `open-docs` and `new-window`.
export function windowRows(): AppCommand[] {
  return [
    { id: 'open-docs', name: 'Open documentation', hotkey: 'F1', run: openDocs },
    { id: 'new-window', name: 'New window', hotkey: 'Ctrl+Shift+N', run: newWindow },
  ];
}

/// The three configuration-file rows and `relearn-project`.
export function projectConfigRows(): AppCommand[] {
  return [
    { id: 'open-site-config', name: 'Open site config', when: projectRecognised, run: () => openProjectConfig('site') },
    {
      id: 'open-astro-config',
      name: 'Open Astro config',
      hotkey: 'Ctrl+Shift+,',
      when: projectRecognised,
      run: () => openProjectConfig('astro'),
    },
    {
      id: 'open-content-config',
      name: 'Open content collections config',
      when: projectRecognised,
      run: () => openProjectConfig('content'),
    },
    { id: 'relearn-project', name: 'Re-learn project model', when: projectRecognised, run: relearnProject },
  ];
}
