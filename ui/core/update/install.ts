// Puts the updater behind the boot's update step and the About tab's button.

import { appHooks } from '../hooks';
import { updateHooks } from './about.svelte';
import { checkForUpdates, startUpdateCheck } from './updater.svelte';

export function installUpdater() {
  appHooks.startUpdateCheck = () => startUpdateCheck();
  updateHooks.check = () => checkForUpdates(true);
}
