// Opening a site folder runs none of its code unasked: the development server starts in the
// background only for a folder the user said to trust; any other asks once, without holding up
// the opening and after the first-run welcome, and "Not now" holds for that folder. The Preview
// pane and a manual start are the user's own request and ask nothing.

import { confirm } from '../core/dialogs/dialogs.svelte';
import { baseName, pathKey, samePath } from '../core/paths';
import { app } from '../core/state.svelte';
import { settings, settingsSave } from '../core/prefs/settings.svelte';
import { afterOnboarding } from './after-onboarding.svelte';

export type OpenStart = 'start' | 'ask' | 'none';

/// What opening a project does about its server: start it, ask first, or nothing.
export function devServerOnOpen(
  policy: string,
  root: string | null | undefined,
  hasAstro: boolean,
  trustedRoots: readonly string[],
  declinedRoots: readonly string[] = [],
): OpenStart {
  if (policy !== 'background' || !root || !hasAstro) return 'none';
  if (trustedRoots.some((r) => samePath(r, root))) return 'start';
  return declinedRoots.some((r) => samePath(r, root)) ? 'none' : 'ask';
}

const asking = new Set<string>();

/// The opening's server step: `request` starts the server (it reads the trusted list itself).
export function startDevServerOnOpen(request: () => unknown): void {
  const project = app.project;
  const root = project?.root ?? null;
  const what = devServerOnOpen(
    settings.devServerPolicy,
    root,
    project?.hasAstro === true,
    settings.devServerTrustedRoots,
    settings.devServerDeclinedRoots,
  );
  if (what === 'none' || root === null) return;
  if (what === 'start') {
    void request();
    return;
  }
  const key = pathKey(root);
  if (asking.has(key)) return;
  asking.add(key);
  const epoch = app.vaultEpoch;
  void afterOnboarding()
    .then(() =>
      // A folder closed during the welcome is not asked about.
      app.vaultEpoch === epoch && samePath(app.project?.root, root)
        ? confirm(`Opening ${baseName(root)} starts its development server, which runs the project's own code with your user rights.`, {
            title: "Run this site's dev server?",
            okLabel: 'Run it',
            cancelLabel: 'Not now',
          })
        : null,
    )
    .then((ok) => {
      if (ok === false && !settings.devServerDeclinedRoots.some((r) => samePath(r, root))) {
        settings.devServerDeclinedRoots = [...settings.devServerDeclinedRoots, root];
        settingsSave();
      }
      if (!ok) return;
      if (!settings.devServerTrustedRoots.some((r) => samePath(r, root))) {
        settings.devServerTrustedRoots = [...settings.devServerTrustedRoots, root];
        settingsSave();
      }
      // A folder closed while the question was open starts nothing now.
      if (app.vaultEpoch === epoch && samePath(app.project?.root, root)) void request();
    })
    .finally(() => asking.delete(key));
}
