// Test page for opening vaults: the whole app, with the vault switch, the app state and the
// quick-open ranking exposed to the benchmark, and the moments the load reaches noted.

import { mount, tick } from 'svelte';
import App from '../App.svelte';
import { shell } from '../core/bridge';
import { beforeMount } from '../app/boot';
import { app, indexedNoteTitle } from '../core/state.svelte';
import { switchVault } from '../vault/open';
import { contentItems, rankItems } from '../vault/quick-open';
import { expectVault, marks, watchLoad } from './vault-marks.svelte';

type Harness = {
  /// Switches to `path`, noting the milestones of its load.
  switchTo: (path: string) => Promise<{ ok: boolean; start: number }>;
  marks: typeof marks;
  state: () => { contentRoot: string | null; notes: number; loading: boolean };
  /// Ranks the notes index for each query; answers ms per query.
  rank: (queries: string[]) => number[];
  /// Opens quick open and types the queries into it one by one; answers ms until the dialog was
  /// drawn and ms per keystroke until the rows were drawn.
  typeInQuickOpen: (queries: string[]) => Promise<{ open: number; keys: number[] }>;
  /// Answers the folder dialog, which grants the folder picked.
  pick: () => Promise<unknown>;
};

beforeMount();
watchLoad();
mount(App, { target: document.getElementById('app')! });

const harness: Harness = {
  async switchTo(path) {
    expectVault(path);
    const start = performance.now();
    return { ok: await switchVault(path), start };
  },
  marks,
  state: () => ({ contentRoot: app.contentRoot, notes: app.notesIndex.length, loading: app.vaultLoading }),
  rank(queries) {
    const items = contentItems(app.notesIndex, (n) => indexedNoteTitle(n, n.name));
    return queries.map((q) => {
      const t = performance.now();
      rankItems(items, q);
      return performance.now() - t;
    });
  },
  async typeInQuickOpen(queries) {
    const opening = performance.now();
    app.paletteOpen = true;
    await tick();
    const open = performance.now() - opening;
    const input = document.querySelector<HTMLInputElement>('[aria-label="Quick open"] input')!;
    const out: number[] = [];
    for (const q of queries) {
      const t = performance.now();
      input.value = q;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      await tick();
      out.push(performance.now() - t);
    }
    app.paletteOpen = false;
    await tick();
    return { open, keys: out };
  },
  pick: () => shell.openDialog({ directory: true }),
};
(window as unknown as { wexaHarness: Harness }).wexaHarness = harness;
document.documentElement.dataset.harness = 'ready';
