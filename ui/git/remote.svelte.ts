// How far the open site's branch is from its upstream, for the status-bar pull hint. Asking is
// cheap (local git only); a fetch costs a network round trip, so window focus fetches at most
// once per five minutes.

import { gitRemoteStatus, type JsonObject } from '../core/client';
import { samePath } from '../core/paths';
import { app } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';

export const FOCUS_FETCH_INTERVAL_MS = 300_000;

export type RemoteStatus = { branch: string; upstream: string; ahead: number; behind: number; fetched: boolean };

class RemoteStore {
  behind = $state(0);
  ahead = $state(0);
  upstream = $state('');

  reset() {
    this.behind = 0;
    this.ahead = 0;
    this.upstream = '';
  }
}

export const remote = new RemoteStore();

/// The status-bar hint shows while a vault is open, git is shown and the remote has commits to pull.
export function pullHintShown(): boolean {
  return app.contentRoot != null && settings.showGit && remote.behind > 0;
}

// The first focus after start fetches.
let lastFetchRequest = 0;

const text = (v: unknown) => (typeof v === 'string' ? v : '');
const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function readStatus(answer: JsonObject): RemoteStatus {
  return {
    branch: text(answer.branch),
    upstream: text(answer.upstream),
    ahead: count(answer.ahead),
    behind: count(answer.behind),
    fetched: answer.fetched === true,
  };
}

const openFolder = () => app.project?.root || app.contentRoot || null;

/// Asks for the remote status of the open site and keeps it; nothing when git is hidden, the
/// call failed (the store is then reset, without a word), or another folder opened meanwhile.
export async function refreshRemote(fetch: boolean): Promise<RemoteStatus | null> {
  const folder = openFolder();
  if (folder == null || !settings.showGit) {
    remote.reset();
    return null;
  }
  if (fetch) lastFetchRequest = Date.now();
  let status: RemoteStatus;
  try {
    status = readStatus(await gitRemoteStatus(folder, fetch));
  } catch {
    if (samePath(openFolder(), folder)) remote.reset();
    return null;
  }
  if (!samePath(openFolder(), folder)) return null;
  const tracked = status.upstream !== '';
  remote.behind = tracked ? status.behind : 0;
  remote.ahead = tracked ? status.ahead : 0;
  remote.upstream = status.upstream;
  return status;
}

/// The window got the focus: the counts again, fetched when the last fetch is five minutes old.
export function refreshRemoteOnFocus(): Promise<RemoteStatus | null> | undefined {
  if (app.contentRoot == null || app.vaultLoading) return undefined;
  return refreshRemote(Date.now() - lastFetchRequest > FOCUS_FETCH_INTERVAL_MS);
}

/// For tests: as at start.
export function resetRemoteClock() {
  lastFetchRequest = 0;
}
