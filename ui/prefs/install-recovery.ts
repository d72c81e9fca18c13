// Puts the recovery entries and crash reports in their seams: the boot's crash handlers and
// backup timer, and the offer of the vault's entries once it has opened.

import { appHooks } from '../core/hooks';
import { loadSteps } from '../core/load-steps';
import { installCrashHandlers } from './crash';
import { offerRecovery, startRecoveryTimer } from './recovery.svelte';

export function installRecovery() {
  appHooks.installCrashHandlers = installCrashHandlers;
  appHooks.startRecoveryTimer = startRecoveryTimer;
  loadSteps.offerRecovery = offerRecovery;
}
