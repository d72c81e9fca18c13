// Publishing's and theme updates' places in the app: the window-focus refresh of the remote
// counts and the steps after a vault has loaded.

import { appHooks } from '../core/hooks';
import { checkThemeOnOpen, resetThemeUpdate } from '../theme_update/themeUpdate.svelte';
import { loadSteps } from '../core/load-steps';
import { refreshRemote, refreshRemoteOnFocus } from './remote.svelte';

export function installGit() {
  appHooks.refreshPublishOnFocus = () => void refreshRemoteOnFocus();
  loadSteps.refreshRemote = refreshRemote;
  loadSteps.resetThemeUpdate = resetThemeUpdate;
  loadSteps.checkThemeOnOpen = checkThemeOnOpen;
}
