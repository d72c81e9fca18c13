// The registry's command list, in registry order: of two available commands with the same
// default hotkey the earlier wins. Features add their rows in place.

import { revealInExplorer } from '../../core/client';
import { copyFullPath, copyRelativePath } from '../../core/messages/clipboard';
import { app } from '../../core/state.svelte';
import { toggleFullscreen } from '../../core/window-actions';
import { resetZoom, zoomIn, zoomOut } from '../../core/zoom';
import { settings, settingsSave } from '../../core/prefs/settings.svelte';
import { chooseVault } from '../../vault/open';
import { syncSchemas, togglePreview } from '../../site/dev.svelte';
import { revealActive } from '../../vault/tree-actions';
import { paletteCommand, reloadCommand, reopenCommand, saveCommand, tabCommands } from '../../vault/tab-commands';
import type { AppCommand } from '../../core/commands/registry.svelte';
import { openSeoPanel } from '../../audit/note-audit.svelte';
import { openSettings } from '../../core/prefs/open';
import { linkAsRow } from '../../links/commands';
import { replaceRow, searchRow } from '../../search/commands';
import { insertComponentRow } from '../../site/component-insert';
import { dashboardRow } from '../../dashboard/commands';
import { newContentRow, newFolderRow, renameMoveRows, repairRow, trashNoteRow } from '../../vault/entry-rows';
import {
  editorModeRows,
  findRows,
  foldRows,
  noteEditingRows,
  readableLineLengthRow,
  toggleCommentRow,
  toggleThemeRow,
  toggleToolbarRow,
  typewriterRow,
} from './editor-rows';
import { editAstroConfigRow, projectConfigRows, tabFocusRow, updateRow, windowRows } from './app-rows';
import { snippetRows } from './snippets';
import { insertImageRows, toggleSpellcheckRow } from '../../media/commands';
import {
  copyLiveUrlRow,
  manageTagsRow,
  openLiveUrlRow,
  openTerminalRow,
  remoteImageAndHeadingRows,
  wordGoalRows,
} from '../../vault/note-action-rows';

const vaultOpen = () => app.contentRoot != null;
const fileActive = () => app.active != null;
const showQuickOpen = () => (app.paletteOpen = true);
const gitShown = () => vaultOpen() && settings.showGit;
const openPull = () => {
  app.publishPull = true;
  app.publishOpen = true;
};

export function commandList(): AppCommand[] {
  return [
    paletteCommand(),
    { id: 'open-content', name: 'Open entry', hotkey: 'Ctrl+O', when: vaultOpen, run: showQuickOpen },
    { id: 'new-tab', name: 'New tab', hotkey: 'Ctrl+T', palette: false, when: vaultOpen, run: showQuickOpen },
    newContentRow(),
    dashboardRow(),
    { id: 'toggle-preview', name: 'Toggle site preview', hotkey: 'Ctrl+E', when: vaultOpen, run: togglePreview },
    { id: 'publish', name: 'Publish', hotkey: 'Ctrl+Shift+S', when: gitShown, run: () => (app.publishOpen = true) },
    { id: 'pull', name: 'Pull from remote', hotkey: 'Ctrl+Shift+P', when: gitShown, run: openPull },
    searchRow(),
    ...findRows(),
    replaceRow(),
    {
      id: 'seo-audit',
      name: 'SEO audit',
      hotkey: 'Ctrl+Shift+A',
      when: () => vaultOpen() && settings.showSeo,
      run: () => openSeoPanel(),
    },
    ...editorModeRows(),
    linkAsRow(),
    saveCommand(),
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
    toggleThemeRow(),
    {
      id: 'toggle-tab-bar',
      name: 'Toggle tab bar',
      hotkey: 'Ctrl+Alt+S',
      when: vaultOpen,
      run: () => {
        settings.showTabs = !settings.showTabs;
        settingsSave();
      },
    },
    toggleToolbarRow(),
    ...tabCommands(),
    ...insertImageRows(),
    ...noteEditingRows(),
    tabFocusRow(),
    { id: 'reveal-active', name: 'Show entry in file tree', when: fileActive, run: revealActive },
    { id: 'zoom-in', name: 'Zoom in', hotkey: 'Ctrl+=', run: zoomIn },
    { id: 'zoom-out', name: 'Zoom out', hotkey: 'Ctrl+-', run: zoomOut },
    { id: 'reset-zoom', name: 'Reset zoom', hotkey: 'Ctrl+0', run: resetZoom },
    newFolderRow(),
    {
      id: 'copy-path',
      name: 'Copy entry path from the content folder',
      when: fileActive,
      run: () => app.active != null && copyRelativePath(app.active, app.contentRoot),
    },
    {
      id: 'copy-full-path',
      name: 'Copy entry path from the system root',
      when: fileActive,
      run: () => app.active != null && copyFullPath(app.active),
    },
    {
      id: 'show-in-explorer',
      name: 'Show entry in system explorer',
      when: fileActive,
      run: () => app.active != null && revealInExplorer(app.active),
    },
    readableLineLengthRow(),
    toggleSpellcheckRow(),
    trashNoteRow(),
    toggleCommentRow(),
    insertComponentRow(),
    manageTagsRow(),
    ...foldRows(),
    { id: 'fullscreen', name: 'Toggle full screen', hotkey: 'F11', run: toggleFullscreen },
    { id: 'zen-mode', name: 'Toggle zen mode', hotkey: 'Ctrl+Shift+Z', when: vaultOpen, run: () => (app.zen = !app.zen) },
    reopenCommand(),
    typewriterRow(),
    ...wordGoalRows(),
    copyLiveUrlRow(),
    { id: 'astro-sync', name: 'Update field types (astro sync)', when: () => !!app.project?.root, run: syncSchemas },
    openLiveUrlRow(),
    { id: 'settings', name: 'Open settings', hotkey: 'Ctrl+,', run: () => openSettings() },
    ...remoteImageAndHeadingRows(),
    editAstroConfigRow(),
    openTerminalRow(),
    ...renameMoveRows(),
    reloadCommand(),
    repairRow(),
    { id: 'open-folder', name: 'Open another folder', run: chooseVault },
    updateRow(),
    { id: 'about', name: 'About Wexa', run: () => openSettings('about') },
    ...windowRows(),
    ...projectConfigRows(),
    ...snippetRows(),
  ];
}
