// Steps of opening a vault that belong to other features: each assigns its own here, and the
// vault load calls whatever is set, in its place in the sequence. A step left unset is skipped.

import type { JsonObject } from './client';
import { watchVault } from './client';

export type LoadSteps = {
  /// Subscribes to outside changes once and watches the vault; never waited for.
  startVaultWatch: (vault: string) => void;
  /// Forgets the snippets of the previous vault and removes their style element.
  clearCssSnippets?: () => void;
  /// Applies the vault's CSS snippets once they are listed.
  applyCssSnippets?: (snippets: JsonObject[]) => void;
  /// Forgets the previous project's route and trailing-slash answers.
  clearRouteCaches?: () => void;
  /// Ends the polling of the previous vault's development server.
  endDevServerWatch?: () => void;
  /// Tells the editor to rebuild its front-matter forms after the schemas were read.
  rebuildFrontmatterForms?: () => void;
  /// Puts misfiled folder notes back without a word when there are none.
  repairFolderNotesQuietly?: () => void | Promise<unknown>;
  /// Starts the development server of an Astro project by the server policy.
  requestDevServer?: (reason: 'background') => void | Promise<unknown>;
  /// Offers the recovery entries of the vault.
  offerRecovery?: (vault: string) => void | Promise<unknown>;
  /// The git remote's state, fetched.
  refreshRemote?: (fetch: boolean) => void | Promise<unknown>;
  resetThemeUpdate?: () => void;
  /// Loads the documentation theme's built-in icon set from the site's installed package and
  /// refreshes the editor when one was found; never waited for.
  loadDocsIcons?: (projectRoot: string) => void | Promise<unknown>;
  /// Detects the link form the notes use and stores it when the same vault is still open.
  detectLinkForm?: () => void | Promise<unknown>;
  checkThemeOnOpen?: () => void | Promise<unknown>;
};

export const loadSteps: LoadSteps = {
  // Until outside changes are handled, the watch still starts so the core reports them.
  startVaultWatch: (vault) => void watchVault(vault).catch(() => {}),
};
