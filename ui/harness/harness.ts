// Test pages only (built with WEXA_HARNESS=1, never part of the release UI): exposes the bridge
// to the end-to-end tests, which drive it with page.evaluate.
import { invoke, listen, shell } from '../core/bridge';

declare global {
  interface Window {
    wexa: { invoke: typeof invoke; listen: typeof listen; shell: typeof shell };
  }
}

window.wexa = { invoke, listen, shell };
document.documentElement.dataset.harness = 'ready';
