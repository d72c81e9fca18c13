// The site dialect of the open project, detected after each project learning; the record after
// the user's overrides lives with those overrides, in the project settings.

import { app } from '../core/state.svelte';
import { listStylesheets, readFileBytes } from '../core/client';
import { samePath } from '../core/paths';
import { refreshSiteDialect } from './project-settings.svelte';
import { detectSiteDialect, type TextReader } from '../core/dialect/detect';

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
