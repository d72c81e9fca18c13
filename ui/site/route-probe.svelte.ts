// Which form of a route the running dev server serves, asked once per route and project, and
// the site's trailing-slash habit learned from the answers. Shared by every view that shows the
// site's pages.

import { SvelteMap } from 'svelte/reactivity';
import { probeRoutes } from '../core/client';
import { pathKey } from '../core/paths';
import { app } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';
import { applyTrailingSlash, candidateRoutes, formatRoute as shapeRoute, inferTrailingSlash, siteBasePath, type SlashMode } from './routes';

/// Project root (as given; paths compare exactly) → the habit its server showed.
export const learnedTrailingSlash = new SvelteMap<string, 'always' | 'never'>();
// "<project key> <formatted route>" → the route the server answered with.
const routeCache = new Map<string, string>();
let settingSeen: string | null = null;

export function clearRouteCaches() {
  learnedTrailingSlash.clear();
  routeCache.clear();
}

// A change of the setting makes every answer and habit learned under the old one stale.
function followSetting() {
  if (settingSeen !== null && settingSeen !== settings.trailingSlashMode) clearRouteCaches();
  settingSeen = settings.trailingSlashMode;
}

const projectKey = () => (app.project?.root ? pathKey(app.project.root) : '');
const basePath = () => siteBasePath(app.project?.base);

/// The setting when it names a habit, else the learned one, else what project detection found.
export function effectiveTrailingSlash(): SlashMode {
  followSetting();
  const mode = settings.trailingSlashMode;
  if (mode === 'always' || mode === 'never') return mode;
  const learned = learnedTrailingSlash.get(projectKey());
  if (learned) return learned;
  const detected = app.project?.trailingSlash;
  if (detected === 'always' || detected === 'never' || detected === 'ignore') return detected;
  return 'unknown';
}

/// A route in the open site's URL shape (base path and trailing-slash habit).
export function formatRoute(route: string, mode: SlashMode = effectiveTrailingSlash()): string {
  return shapeRoute(route, mode, basePath());
}

/// Stores a habit for the open project, except from the site's root page, which has one form.
export function learnTrailingSlash(route: string, mode: 'always' | 'never' = route.endsWith('/') ? 'always' : 'never') {
  const base = basePath();
  if (route === '/' || route === base || route === base + '/') return;
  // An explicit setting wins over anything learned; learning under it would only be thrown
  // away when the setting changes.
  if (settings.trailingSlashMode !== 'auto') return;
  learnedTrailingSlash.set(projectKey(), mode);
}

export type ResolvedRoute = { route: string; settled: boolean };

/// The form of `route` the server at `serverUrl` serves. Not settled when some request got no
/// answer (the server may still be warming up), so the caller asks again later.
export async function resolvePreviewRoute(serverUrl: string, route: string): Promise<ResolvedRoute> {
  const mode = effectiveTrailingSlash();
  const formatted = formatRoute(route, mode);
  const key = `${projectKey()} ${formatted}`;
  const cached = routeCache.get(key);
  if (cached !== undefined) return { route: cached, settled: true };
  const candidates = candidateRoutes(route, mode, basePath());
  let answer: Record<string, unknown>;
  try {
    answer = await probeRoutes(serverUrl, candidates);
  } catch {
    return { route: formatted, settled: false };
  }
  const served = typeof answer.route === 'string' ? answer.route : null;
  if (served !== null) {
    routeCache.set(key, served);
    const habit = inferTrailingSlash(candidates, served);
    if (habit) learnTrailingSlash(served, habit);
    else if (mode === 'unknown') learnTrailingSlash(served);
    return { route: served, settled: true };
  }
  return { route: formatted, settled: answer.serverAnswered === true && answer.unanswered !== true };
}

/// The cached answer for a route of the open project, if any.
export function cachedPreviewRoute(route: string): string | null {
  return routeCache.get(`${projectKey()} ${formatRoute(route)}`) ?? null;
}

export { applyTrailingSlash, candidateRoutes, inferTrailingSlash, siteBasePath };

/// The error status (5xx) the server answers for the page at `route` when it failed to build
/// it; null when the page is served or the server cannot be asked. Never cached: the page may
/// be mended any moment.
export async function pageErrorStatus(serverUrl: string, route: string): Promise<number | null> {
  try {
    const answer = await probeRoutes(serverUrl, [route]);
    return typeof answer.errorStatus === 'number' ? answer.errorStatus : null;
  } catch {
    return null;
  }
}
