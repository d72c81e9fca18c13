// The registry's command list, in registry order: of two available commands with the same
// default hotkey the earlier wins. Features add their rows in place.

import { app } from '../state.svelte';
import { toggleFullscreen } from '../window-actions';
import { resetZoom, zoomIn, zoomOut } from '../zoom';
import type { AppCommand } from './registry.svelte';

const vaultOpen = () => app.contentRoot != null;

export function commandList(): AppCommand[] {
  return [
    {
      id: 'toggle-left-sidebar',
      name: 'Toggle left sidebar',
      hotkey: 'Ctrl+Alt+Z',
      when: vaultOpen,
      run: () => (app.sidebarOpen = !app.sidebarOpen),
    },
    {
      id: 'toggle-right-sidebar',
      name: 'Toggle right sidebar',
      hotkey: 'Ctrl+Alt+X',
      when: vaultOpen,
      run: () => (app.rightOpen = !app.rightOpen),
    },
    { id: 'zoom-in', name: 'Zoom in', hotkey: 'Ctrl+=', run: zoomIn },
    { id: 'zoom-out', name: 'Zoom out', hotkey: 'Ctrl+-', run: zoomOut },
    { id: 'reset-zoom', name: 'Reset zoom', hotkey: 'Ctrl+0', run: resetZoom },
    { id: 'fullscreen', name: 'Toggle full screen', hotkey: 'F11', run: toggleFullscreen },
    { id: 'zen-mode', name: 'Toggle zen mode', hotkey: 'Ctrl+Shift+Z', when: vaultOpen, run: () => (app.zen = !app.zen) },
  ];
}
