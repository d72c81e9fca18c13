// The site dialect of the open project: detection after each project learning, and the record
// after the user's overrides that the editor follows.

import { app } from '../state.svelte';
import { listStylesheets, readFileBytes } from '../client';
import { samePath } from '../paths';
import { refreshSiteFeatures } from '../../editor/host/host';
import { projectSettings } from '../../project/project-settings.svelte';
import { applyFeatureOverrides, type SiteDialect } from './features';
import { detectSiteDialect, type TextReader } from './detect';

const utf8 = new TextDecoder('utf-8');

/// Reads project files as UTF-8 text (a leading byte-order mark dropped); null on any failure.
export function projectReader(vault: string, projectRoot: string): TextReader {
  return async (path) => {
    try {
      return utf8.decode(await readFileBytes(vault, path, projectRoot));
    } catch {
      return null;
    }
  };
}

/// Detects the dialect of the open project from its learning answer and applies the overrides.
/// A failure leaves no detected record, so every feature counts as on.
export async function detectProjectDialect(answer: Record<string, unknown> | null) {
  app.siteDialectDetected = null;
  app.siteDialect = null;
  const vault = app.contentRoot;
  const root = app.project?.root ?? null;
  const epoch = app.vaultEpoch;
  const configPath = answer?.astroConfigPath;
  if (vault !== null && root !== null && typeof configPath === 'string') {
    try {
      const read = projectReader(vault, root);
      const [packageJson, stylesheets] = await Promise.all([
        read(`${root.replace(/\/+$/, '')}/package.json`),
        listStylesheets(vault, root).catch(() => [] as string[]),
      ]);
      const source = answer?.astroConfigSource;
      const detected = await detectSiteDialect({
        configSource: typeof source === 'string' ? source : '',
        configPath,
        projectRoot: root,
        packageJson,
        read,
        stylesheets: Array.isArray(stylesheets) ? stylesheets : [],
      });
      // An answer for a vault that is no longer open stores nothing.
      if (!samePath(app.contentRoot, vault) || app.vaultEpoch !== epoch) return;
      app.siteDialectDetected = detected;
    } catch (e) {
      console.error('site dialect detection failed', e);
    }
  }
  refreshSiteDialect();
}

/// The detected record with the project's overrides, and the editor rebuilt for it.
export function refreshSiteDialect() {
  const detected = app.siteDialectDetected as SiteDialect | null;
  if (detected === null) app.siteDialect = null;
  else {
    const d = applyFeatureOverrides(detected, projectSettings.markdownFeatures);
    app.siteDialect = projectSettings.mermaidRenderer ? { ...d, mermaidRenderer: projectSettings.mermaidRenderer } : d;
  }
  refreshSiteFeatures();
}
