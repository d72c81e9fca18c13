// When the site's dev server runs: started by the user's policy, followed through its status
// every 600 ms until it is ready or has failed (with a sentence saying why), stopped and started
// again around work it must not see (the sync step, a file it holds open).

import {
  devServerStatus,
  runAstroSync,
  startDevServer,
  stopDevServer,
  type JsonObject,
} from '../core/client';
import { raiseToast, toastKindFor } from '../core/messages/toasts.svelte';
import { appHooks } from '../core/hooks';
import { explain_fs_error } from '../core/messages/file-errors';
import { baseName, vaultKey } from '../core/paths';
import { app, clearStatusAfter, DEFAULT_DEV_URL, findNote } from '../core/state.svelte';
import { contentTypeOf, noteRoute, type CollectionDefinition } from '../core/project/entries';
import { prefsGetValue } from '../core/prefs/prefs';
import { settings } from '../core/prefs/settings.svelte';
import { askToRunSite, isTrustedSite } from '../project/trust';
import { clearRouteCaches } from './route-probe.svelte';
import { fileRoute } from './routes';

export const POLL_MS = 600;
export const HELD_RETRY_DELAYS_MS = [100, 300, 800, 1600] as const;

export type DevTrigger = 'manual' | 'background' | 'preview';

// Every start and every reset moves it on; a start loop that sees it moved ends without a word.
let startCounter = 0;
// How many views that use the running server are shown, and the start whose server a loop
// follows now (-1 while none does).
let watchers = 0;
let followedAttempt = -1;

const message = (e: unknown) => (e instanceof Error ? e.message : e == null ? '' : String(e));
const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

function setStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

/// The package manager the site runs with: the folder's own choice on this computer, else the
/// detected one, else pnpm.
export function packageManager(): string {
  const all = prefsGetValue('projectSettings');
  const root = app.contentRoot;
  if (root != null && all !== null && typeof all === 'object' && !Array.isArray(all)) {
    const mine = (all as Record<string, unknown>)[vaultKey(root)];
    const chosen = mine !== null && typeof mine === 'object' ? (mine as Record<string, unknown>).packageManager : undefined;
    if (typeof chosen === 'string' && chosen !== '') return chosen;
  }
  const detected = app.project?.packageManager;
  return typeof detected === 'string' && detected !== '' ? detected : 'pnpm';
}

/// Starts the server as the policy allows for what asked: the user's own request always, the
/// Preview tab unless the policy is manual, the opening of a trusted folder only under
/// "background". A site not yet trusted asks first, whatever asked: its own code is what runs.
export async function requestDevServer(trigger: DevTrigger = 'manual'): Promise<void> {
  const policy = settings.devServerPolicy;
  if (trigger !== 'manual' && policy === 'manual') return;
  const project = app.project;
  const root = project?.root;
  if (trigger === 'background') {
    if (policy !== 'background' || !root || !isTrustedSite(root)) return;
    return ensureDevServer();
  }
  if (!project?.hasAstro || !root || app.devStatus === 'running' || app.devStatus === 'starting') return;
  if (!(await askToRunSite(root, `Previewing ${baseName(root)}`))) return;
  return ensureDevServer();
}

type Status = {
  state: string;
  port: number | null;
  exitCode: number | null;
  quietSecs: number;
  measured: boolean;
  lastLine: string | null;
};

function readStatus(answer: JsonObject): Status {
  return {
    state: typeof answer.state === 'string' ? answer.state : '',
    port: typeof answer.port === 'number' ? answer.port : null,
    exitCode: typeof answer.exitCode === 'number' ? answer.exitCode : null,
    quietSecs: typeof answer.quietSecs === 'number' ? answer.quietSecs : 0,
    measured: answer.measured === true,
    lastLine: typeof answer.lastLine === 'string' ? answer.lastLine : null,
  };
}

/// Why a start ended without a ready site, in the user's words.
export function devFailureMessage(status: Status, pm: string, devUrl: string): string {
  const cmd = `\`${pm} run dev\``;
  if (status.state === 'exited')
    return status.exitCode === null
      ? `${cmd} stopped before the site was ready.`
      : `${cmd} exited with code ${status.exitCode} before the site was ready.`;
  const what = status.measured
    ? `printed nothing and did no work for ${status.quietSecs} seconds`
    : `printed nothing for ${status.quietSecs} seconds`;
  if (status.port !== null) return `${cmd} said the site was at ${devUrl}, but nothing answered there, and it ${what}, so Wexa stopped it.`;
  return `${cmd} ${what}, so Wexa stopped it.`;
}

/// Why a server that was ready ended, in the user's words.
export function devEndedMessage(status: Status, pm: string): string {
  const cmd = `\`${pm} run dev\``;
  return status.exitCode === null
    ? `${cmd} stopped, so the site preview has nothing to show.`
    : `${cmd} exited with code ${status.exitCode}, so the site preview has nothing to show.`;
}

/// Follows a running server through its status while a view that uses it is shown: when it
/// ends, the UI says so (the failed state, with the log) instead of keeping a dead page.
async function followRunning(): Promise<void> {
  const attempt = startCounter;
  if (followedAttempt === attempt) return;
  followedAttempt = attempt;
  const pm = packageManager();
  const current = () => attempt === startCounter && watchers > 0 && app.devStatus === 'running';
  try {
    while (current()) {
      await wait(POLL_MS);
      if (!current()) return;
      let status: Status;
      try {
        status = readStatus(await devServerStatus());
      } catch {
        continue;
      }
      if (!current()) return;
      // A server restarting itself (a changed config) does not answer for a moment: only its
      // end counts.
      if (status.state === 'stopped') {
        app.devStatus = 'off';
        return;
      }
      if (status.state !== 'exited') continue;
      app.devError = devEndedMessage(status, pm);
      app.devProgress = '';
      app.devStatus = 'failed';
      await stopDevServer().catch(() => {});
      return;
    }
  } finally {
    if (followedAttempt === attempt) followedAttempt = -1;
  }
}

/// Registers a shown view that uses the running server; the answer unregisters it.
export function watchDevServer(): () => void {
  watchers += 1;
  void followRunning();
  let done = false;
  return () => {
    if (done) return;
    done = true;
    watchers -= 1;
  };
}

/// Starts the server of the open Astro project and follows it until it is ready, stopped or
/// failed. Nothing happens while one is running or starting.
export async function ensureDevServer(): Promise<void> {
  const project = app.project;
  if (!project?.hasAstro || app.devStatus === 'running' || app.devStatus === 'starting') return;
  const attempt = ++startCounter;
  const moved = () => attempt !== startCounter;
  const pm = packageManager();
  app.devStatus = 'starting';
  app.devError = '';
  app.devProgress = '';
  const fail = async (text: string) => {
    app.devError = text;
    app.devProgress = '';
    app.devStatus = 'failed';
    await stopDevServer().catch(() => {});
  };
  try {
    await startDevServer(project.root, pm);
  } catch (e) {
    if (moved()) return;
    const text = message(e);
    raiseToast(text, toastKindFor(text));
    return fail(text);
  }
  for (;;) {
    await wait(POLL_MS);
    if (moved()) return;
    let status: Status;
    try {
      status = readStatus(await devServerStatus());
    } catch (e) {
      if (!moved()) await fail(message(e));
      return;
    }
    if (moved()) return;
    if (status.port !== null) app.devUrl = `http://localhost:${status.port}`;
    if (status.state === 'starting') {
      app.devProgress = status.lastLine ?? '';
      continue;
    }
    if (status.state === 'ready') {
      app.devStatus = 'running';
      app.devError = '';
      app.devProgress = '';
      void followRunning();
      return;
    }
    if (status.state === 'stopped') {
      app.devStatus = 'off';
      app.devProgress = '';
      return;
    }
    return fail(devFailureMessage(status, pm, app.devUrl));
  }
}

/// Stops the server and forgets what the UI knew of it; any start loop ends.
export async function resetDevServer(): Promise<void> {
  startCounter += 1;
  const stopped = stopDevServer().catch(() => {});
  app.devStatus = 'off';
  app.devError = '';
  app.devProgress = '';
  app.devUrl = DEFAULT_DEV_URL;
  clearRouteCaches();
  await stopped;
}

/// Ends the following of the previous folder's server (another folder is opening; the opener
/// stops the server itself).
export function endDevServerWatch() {
  startCounter += 1;
}

/// Closes the right panel when it shows the preview; otherwise shows the preview and asks for
/// the server.
export function togglePreview() {
  if (app.rightOpen && app.rightTab === 'preview') {
    app.rightOpen = false;
    return;
  }
  app.rightTab = 'preview';
  app.rightOpen = true;
  void requestDevServer('preview');
}

// The busy-file sentences. A read-only file stays refused however long the server pauses, so
// "read-only or in use by another program" is no reason to stop it.
export function isHeldError(e: unknown): boolean {
  const text = message(e);
  if (/is open in another program|being used by another process/i.test(text)) return true;
  return /in use by another program/i.test(text) && !/read-only/i.test(text);
}

/// Runs a file operation; when the running server holds the file, pauses the server, retries
/// after 100, 300, 800 and 1,600 ms until the file is free, and starts the server again. The
/// last attempt's error or result is the answer.
export async function retryWithDevServerPaused<T>(operation: () => Promise<T>, isHeld: (result: T) => boolean = () => false): Promise<T> {
  type Outcome = { ok: true; value: T } | { ok: false; error: unknown };
  const attempt = async (): Promise<Outcome> => {
    try {
      return { ok: true, value: await operation() };
    } catch (error) {
      return { ok: false, error };
    }
  };
  const held = (o: Outcome) => (o.ok ? isHeld(o.value) : isHeldError(o.error));
  let outcome = await attempt();
  if (held(outcome) && (app.devStatus === 'running' || app.devStatus === 'starting')) {
    await resetDevServer();
    for (const delay of HELD_RETRY_DELAYS_MS) {
      await wait(delay);
      outcome = await attempt();
      if (!held(outcome)) break;
    }
    void ensureDevServer();
  }
  if (!outcome.ok) throw outcome.error;
  return outcome.value;
}

/// The page route of a note: what its content type gives it, else its path below the content
/// root; null when it has none.
export function siteRoute(path: string): string | null {
  const note = findNote(path);
  if (note) {
    const def = contentTypeOf(note, app.contentTypes as unknown as CollectionDefinition[]);
    if (def) return noteRoute(note, def) || null;
  }
  return fileRoute(path, app.contentRoot);
}

/// The line of a failed sync worth showing: the first that speaks of an error (with the line
/// after it when it ends in ":"), else the first; at most 200 characters.
export function syncFailureLine(text: string): string {
  const lines = text
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l !== '');
  let at = lines.findIndex((l) => /error/i.test(l));
  if (at < 0 && lines.length > 0) at = 0;
  let pick = at < 0 ? text : lines[at];
  if (at >= 0 && pick.endsWith(':') && at + 1 < lines.length) pick += ' ' + lines[at + 1];
  return pick.slice(0, 200);
}

// Failures of the sync are the tool's own output; only a system error gets a plain sentence.
const syncErrorText = (e: unknown) => (/\(os error \d+\)/.test(message(e)) ? explain_fs_error(e) : message(e));

let syncing = $state(false);
export const syncRunning = () => syncing;

/// Regenerates the collection schemas with the site's sync step, with the server paused around
/// it, and reads the field types again.
export async function syncSchemas(): Promise<void> {
  const root = app.project?.root;
  if (!root || syncing) return;
  syncing = true;
  const pm = packageManager();
  const wasUp = app.devStatus === 'running' || app.devStatus === 'starting';
  app.status = 'Running astro sync...';
  try {
    if (wasUp) await resetDevServer();
    await runAstroSync(root, pm);
    await appHooks.reloadContentModel?.();
    setStatus('Field types updated from astro sync.', 4000);
  } catch (e) {
    const text = syncErrorText(e);
    console.warn('astro sync failed:\n' + text);
    // A sync that stops at an entry the new schema refuses has written the schemas by then,
    // and one that stopped earlier left them stale: either way they are read again.
    await appHooks.reloadContentModel?.().catch(() => {});
    setStatus('astro sync failed: ' + syncFailureLine(text), 10_000);
  } finally {
    syncing = false;
    if (wasUp) void ensureDevServer();
  }
}
