// The registry rows of tabs, saving and the navigation history, in the groups the command list
// places them.

import type { AppCommand } from '../core/commands/registry.svelte';
import { canGoBack, canGoForward, navigate } from '../core/history';
import { app } from '../core/state.svelte';
import {
  activateTabByIndex,
  closeActiveTab,
  cycleTab,
  openFile,
  reloadActive,
  reopenClosedTab,
  saveActive,
} from './entries';

const vaultOpen = () => app.contentRoot != null;
const fileActive = () => app.active != null;
const severalTabs = () => app.tabs.length > 1;
const anyTab = () => app.tabs.length > 0;

const openEntry = (e: { path: string; kind: Parameters<typeof openFile>[2] }) => openFile(e.path, undefined, e.kind);

export const paletteCommand = (): AppCommand => ({
  id: 'command-palette',
  name: 'Command palette',
  hotkey: 'Ctrl+P',
  palette: false,
  run: () => (app.cmdPaletteOpen = !app.cmdPaletteOpen),
});

export const saveCommand = (): AppCommand => ({
  id: 'save',
  name: 'Save now',
  hotkey: 'Ctrl+S',
  when: fileActive,
  run: () => saveActive(false),
});

/// Tab switching, closing and the history, from `next-tab` to `nav-forward-alt`.
export function tabCommands(): AppCommand[] {
  const numbered: AppCommand[] = [];
  for (let n = 1; n <= 9; n++)
    numbered.push({
      id: `tab-${n}`,
      name: n === 9 ? 'Go to last tab' : `Go to tab ${n}`,
      hotkey: `Ctrl+${n}`,
      when: anyTab,
      run: () => activateTabByIndex(n),
    });
  const back = () => navigate(true, openEntry);
  const forward = () => navigate(false, openEntry);
  return [
    { id: 'next-tab', name: 'Next tab', hotkey: 'Ctrl+Tab', when: severalTabs, run: () => cycleTab(1) },
    { id: 'prev-tab', name: 'Previous tab', hotkey: 'Ctrl+Shift+Tab', when: severalTabs, run: () => cycleTab(-1) },
    { id: 'next-tab-alt', name: 'Next tab (second key)', hotkey: 'Ctrl+PageDown', palette: false, when: severalTabs, run: () => cycleTab(1) },
    { id: 'prev-tab-alt', name: 'Previous tab (second key)', hotkey: 'Ctrl+PageUp', palette: false, when: severalTabs, run: () => cycleTab(-1) },
    ...numbered,
    { id: 'close-tab', name: 'Close tab', hotkey: 'Ctrl+W', when: fileActive, run: closeActiveTab },
    { id: 'nav-back', name: 'Navigate back', hotkey: 'Ctrl+Alt+ArrowLeft', when: () => canGoBack(), run: back },
    { id: 'nav-forward', name: 'Navigate forward', hotkey: 'Ctrl+Alt+ArrowRight', when: () => canGoForward(), run: forward },
    { id: 'nav-back-alt', name: 'Navigate back (second key)', hotkey: 'Alt+ArrowLeft', palette: false, when: () => canGoBack(), run: back },
    { id: 'nav-forward-alt', name: 'Navigate forward (second key)', hotkey: 'Alt+ArrowRight', palette: false, when: () => canGoForward(), run: forward },
  ];
}

export const reopenCommand = (): AppCommand => ({
  id: 'reopen-tab',
  name: 'Undo close tab',
  hotkey: 'Ctrl+Shift+T',
  when: vaultOpen,
  run: reopenClosedTab,
});

export const reloadCommand = (): AppCommand => ({
  id: 'reload-note',
  name: 'Reload entry from disk',
  when: () => fileActive() && app.view === 'editor',
  run: reloadActive,
});
