// The properties block of one note in the editor: its context from the app state, and its owner,
// the editor host, which says whether the note is the one in the view and keeps writes for a
// note that is not.

import type { Extension } from '@codemirror/state';
import { app } from '../core/state.svelte';
import { editorPath, editorView, writeParkedFrontmatter } from '../editor/host/host';
import { settings } from '../core/prefs/settings.svelte';
import { propertiesBlock } from './properties-block';
import { refreshProperties } from '../editor/host/slots';
import { loadSteps } from '../core/load-steps';
import { loadTypesRegistry } from './registry.svelte';
import { propertiesContextFor } from './context';

/// The properties block for a note (`file.path` follows renames).
export function propertiesBlockFor(file: { path: string }): Extension {
  return propertiesBlock(
    propertiesContextFor(() => file.path),
    {
      isCurrent: () => editorPath() === file.path,
      writeParked: (entries) => writeParkedFrontmatter(file.path, entries),
    },
    { hidden: app.editorMode === 'reading' && settings.hideFrontmatterInReadingView },
  );
}

function refreshShownPanel() {
  editorView()?.dispatch({ effects: refreshProperties.of(null) });
}

// After the schemas are read the shown panel is drawn again; when that is the load of a newly
// opened vault, the types registry is read first (a later reload of the model, after an outside
// change to the site's configuration, keeps the registry it has).
let registryEpoch: number | null = null;
loadSteps.rebuildFrontmatterForms = () => {
  refreshShownPanel();
  if (registryEpoch === app.vaultEpoch) return;
  registryEpoch = app.vaultEpoch;
  return loadTypesRegistry().then(refreshShownPanel);
};
