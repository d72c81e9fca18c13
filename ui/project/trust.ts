// Opening a site folder runs none of its code unasked: the development server starts without a
// question only for a folder the user said to trust. Any other start, on opening (after the
// first-run welcome, without holding up the opening), from the Preview tab or from a button,
// asks first; "Not now" holds for the folder's openings, and a later preview or button asks again.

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

/// Whether the site's own code may run without a question: only for roots the user trusted.
export function isTrustedSite(root: string): boolean {
  return settings.devServerTrustedRoots.some((r) => samePath(r, root));
}

// One question at a time for a folder: a second request while it is open waits for its answer.
const asking = new Map<string, Promise<boolean>>();

/// Asks whether the site at `root` may run its own code; `lead` says what asked. "Run it" trusts
/// the folder from then on, "Not now" marks it declined. Answers false for a folder closed while
/// the question waited.
export function askToRunSite(root: string, lead: string): Promise<boolean> {
  if (isTrustedSite(root)) return Promise.resolve(true);
  const key = pathKey(root);
  const open = asking.get(key);
  if (open) return open;
  const epoch = app.vaultEpoch;
  const current = () => app.vaultEpoch === epoch && samePath(app.project?.root, root);
  const answer = afterOnboarding()
    .then(() =>
      // A folder closed during the welcome is not asked about.
      current()
        ? confirm(`${lead} starts its development server, which runs the project's own code with your user rights.`, {
            title: "Run this site's dev server?",
            okLabel: 'Run it',
            cancelLabel: 'Not now',
          })
        : null,
    )
    .then((ok) => {
      const declined = settings.devServerDeclinedRoots.some((r) => samePath(r, root));
      if (ok === false && !declined) {
        settings.devServerDeclinedRoots = [...settings.devServerDeclinedRoots, root];
        settingsSave();
      }
      if (!ok) return false;
      settings.devServerDeclinedRoots = settings.devServerDeclinedRoots.filter((r) => !samePath(r, root));
      if (!isTrustedSite(root)) settings.devServerTrustedRoots = [...settings.devServerTrustedRoots, root];
      settingsSave();
      // A folder closed while the question was open starts nothing now.
      return current();
    })
    .finally(() => asking.delete(key));
  asking.set(key, answer);
  return answer;
}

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
  void askToRunSite(root, `Opening ${baseName(root)}`).then((ok) => {
    if (ok) void request();
  });
}
