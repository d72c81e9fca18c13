// The address of a page on the published site, for the commands that copy or open it.

import { app } from '../core/state.svelte';
import { formatRoute } from './route-probe.svelte';
import { siteBasePath } from './routes';

export type LiveSite = {
  /// The project's `site` setting, when given.
  siteSetting: string | null;
  /// The site address found in the Astro configuration.
  detectedSite: string | null;
  /// The build format: the setting, else the detected one.
  buildFormat: string | null;
  /// The site's base path (routes already carry it).
  base: string;
};

/// The absolute address of an already shaped route `shaped` (`route` as given), or null.
export function liveUrlOf(route: string, shaped: string, site: LiveSite): string | null {
  const address = site.siteSetting || site.detectedSite;
  if (!address || route === '') return null;
  let t = shaped;
  if ((site.buildFormat === 'file' || site.buildFormat === 'preserve') && route !== '/' && t !== '/' && !/\.[A-Za-z0-9]+$/.test(t))
    t = t.replace(/\/+$/, '') + '.html';
  try {
    if (site.siteSetting) {
      const path = new URL(site.siteSetting).pathname;
      if (path !== '/' && path !== '') {
        const base = site.base;
        if (base !== '' && (t === base || t.startsWith(base + '/'))) t = t.slice(base.length) || '/';
        return new URL(t.replace(/^\//, ''), site.siteSetting.replace(/\/*$/, '/')).href;
      }
    }
    return new URL(t, address.replace(/\/*$/, '/')).href;
  } catch {
    return null;
  }
}

/// The live address of a route of the open project, or null.
export function liveUrl(route: string): string | null {
  if (route === '') return null;
  return liveUrlOf(route, formatRoute(route), {
    siteSetting: app.siteSetting,
    detectedSite: app.project?.site ?? null,
    buildFormat: app.buildFormatSetting ?? app.project?.buildFormat ?? null,
    base: siteBasePath(app.project?.base),
  });
}
