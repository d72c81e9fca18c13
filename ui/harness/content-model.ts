// Test page for the learning step of a vault load: the whole app, the vault switch and the
// folder dialog exposed, and after every switch the content types it learned printed as JSON.

import { mount } from 'svelte';
import App from '../App.svelte';
import { shell } from '../core/bridge';
import { beforeMount } from '../app/boot';
import { app } from '../core/state.svelte';
import { relearnProject, switchVault } from '../vault/open';
import { projectSettings } from '../project/project-settings.svelte';

type Printed = { contentRoot: string | null; defaultTypeId: string | null; learnedModel: boolean; types: Record<string, unknown>[] };

/// What the page prints: the types without their templates and schemas, which other tests read.
function printed(): Printed {
  return {
    contentRoot: app.contentRoot,
    defaultTypeId: app.defaultTypeId,
    learnedModel: app.learnedModel,
    types: app.contentTypes.map(({ template: _t, fields: _f, order: _o, ...rest }) => rest),
  };
}

function print() {
  document.getElementById('content-types')!.textContent = JSON.stringify(printed(), null, 2);
}

beforeMount();
mount(App, { target: document.getElementById('app')! });

const harness = {
  /// Switches to `path` and prints the content types once its load has ended.
  async switchTo(path: string): Promise<boolean> {
    const ok = await switchVault(path);
    print();
    return ok;
  },
  /// Answers the folder dialog, which grants the folder picked.
  pick: () => shell.openDialog({ directory: true }),
  printed: () => {
    print();
    return JSON.parse(document.getElementById('content-types')!.textContent!) as Printed;
  },
  loading: () => app.vaultLoading,
  /// The opening's other answers: the first view, the status line and the published dialect.
  state: () => ({ view: app.view, status: app.status, dashTypeId: app.dashTypeId, dialect: JSON.parse(JSON.stringify(app.siteDialect ?? null)) as unknown }),
  relearn: () => relearnProject(),
  /// Shows or hides a content type through the project settings.
  setVisible: async (id: string, shown: boolean) => {
    const type = app.contentTypes.find((t) => t.id === id);
    if (type) await projectSettings.setCollectionVisible(type as never, shown);
    print();
  },
};
(window as unknown as { wexaContentModel: typeof harness }).wexaContentModel = harness;
document.documentElement.dataset.harness = 'ready';
