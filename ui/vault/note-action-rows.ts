// The registry rows of the entry actions, word goals and tags. The command list places each one
// where the registry order wants it.

import { app, findTab } from '../core/state.svelte';
import { askForWordGoal, setWordGoal, wordGoalOf } from '../core/word-goals.svelte';
import type { AppCommand } from '../core/commands/registry.svelte';
import { settings } from '../core/prefs/settings.svelte';
import { activeLiveUrl, convertRemoteImages, copyHeadingLink, copyLiveUrl, openLiveUrl, openTerminal } from './note-actions';

const vaultOpen = () => app.contentRoot != null;
const inEditor = () => app.active != null && app.view === 'editor';
const markdownInEditor = () => inEditor() && (findTab(app.active!)?.kind ?? 'markdown') === 'markdown';

export const manageTagsRow = (): AppCommand => ({
  id: 'manage-tags',
  name: 'Manage tags',
  when: () => vaultOpen() && settings.showTags,
  run: () => {
    app.rightOpen = true;
    app.rightTab = 'tags';
  },
});

export const wordGoalRows = (): AppCommand[] => [
  { id: 'word-goal', name: 'Set word goal', when: markdownInEditor, run: () => void askForWordGoal() },
  {
    id: 'word-goal-remove',
    name: 'Remove word goal',
    when: () => wordGoalOf(app.active) > 0,
    run: () => app.active != null && setWordGoal(app.active, 0),
  },
];

export const copyLiveUrlRow = (): AppCommand => ({
  id: 'copy-live-url',
  name: 'Copy live URL',
  when: () => activeLiveUrl() !== null,
  run: () => void copyLiveUrl(),
});

export const openLiveUrlRow = (): AppCommand => ({
  id: 'open-live-url',
  name: 'Open on the live site',
  when: () => activeLiveUrl() !== null,
  run: () => void openLiveUrl(),
});

export const remoteImageAndHeadingRows = (): AppCommand[] => [
  { id: 'convert-remote-images', name: 'Download remote images into the content folder', when: inEditor, run: () => void convertRemoteImages() },
  { id: 'copy-heading-link', name: 'Copy heading link', when: inEditor, run: () => void copyHeadingLink() },
];

export const openTerminalRow = (): AppCommand => ({
  id: 'open-terminal',
  name: 'Open terminal here',
  hotkey: 'Ctrl+Shift+D',
  when: vaultOpen,
  run: () => void openTerminal(),
});
