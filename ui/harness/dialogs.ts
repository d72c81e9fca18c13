// Test page for the prompt, confirmation and folder picker: tests call the dialog functions
// through `window.wexaHarness` and read their answers.

import { mount } from 'svelte';
import DialogsHarness from './DialogsHarness.svelte';
import { confirm, pickFolder, prompt } from '../core/dialogs/dialogs.svelte';

declare global {
  interface Window {
    wexaHarness: { prompt: typeof prompt; confirm: typeof confirm; pickFolder: typeof pickFolder };
  }
}

window.wexaHarness = { prompt, confirm, pickFolder };
mount(DialogsHarness, { target: document.getElementById('app')! });
document.documentElement.dataset.harness = 'ready';
