// Test page: the editor pane and the status pill as the app's main column shows them, with the
// real settings store and stylesheet, driven through window.wxPane. Only test builds contain it.

import '../styles/app.css';
import { mount, tick } from 'svelte';
import PaneHarness from './PaneHarness.svelte';
import * as host from '../editor/host/host';
import { registerCommands } from '../core/commands/registry.svelte';
import { setHotkeyOverride } from '../core/commands/storage';
import { app, type EditorMode, type FileKind } from '../core/state.svelte';
import { setWordGoal, wordGoalOf } from '../core/word-goals.svelte';
import { applyAppearance, settings } from '../core/prefs/settings.svelte';
import { installEditorSlots } from '../app/editor-slots';

installEditorSlots();

app.contentRoot = '/v';
const quickOpen = () => (app.paletteOpen = true);
const commands = () => [{ id: 'open-content', name: 'Open entry', hotkey: 'Ctrl+O', run: quickOpen }];
registerCommands(commands());
applyAppearance();
mount(PaneHarness, { target: document.getElementById('app')! });

const name = (path: string) => path.slice(path.lastIndexOf('/') + 1);
// As drawn: a line break reads as a space.
const text = (selector: string) =>
  (document.querySelector(selector) as HTMLElement | null)?.innerText?.replace(/\s+/g, ' ').trim() ?? null;

const pane = {
  async open(path: string, body: string | null, kind: FileKind = 'markdown') {
    if (!app.tabs.some((t) => t.path === path))
      app.tabs.push({ path, name: name(path), kind, dirty: false, missing: false, saveFailed: false });
    app.active = path;
    if (body !== null) host.openInEditor(path, body, kind === 'text' ? 'text' : 'markdown');
    else host.parkEditor();
    await tick();
  },
  async closeAll() {
    app.tabs = [];
    app.active = null;
    await tick();
  },
  async set(patch: Partial<typeof settings>) {
    Object.assign(settings, patch);
    applyAppearance();
    await tick();
  },
  async state(patch: { zen?: boolean; status?: string; editorMode?: EditorMode }) {
    if (patch.editorMode) host.applyEditorMode(patch.editorMode);
    if (patch.zen !== undefined) app.zen = patch.zen;
    if (patch.status !== undefined) app.status = patch.status;
    await tick();
  },
  /// A user hotkey for a command; the registry is handed in again, as the app does after a change.
  async override(id: string, combo: string | null) {
    setHotkeyOverride(id, combo);
    registerCommands(commands());
    await tick();
  },
  async goal(n: number) {
    if (app.active) setWordGoal(app.active, n);
    await tick();
  },
  goalOf: () => wordGoalOf(app.active),
  select(from: number, to: number) {
    const v = host.editorView()!;
    v.dispatch({ selection: { anchor: from, head: to } });
    return tick();
  },
  info() {
    const root = document.documentElement;
    const style = getComputedStyle(root);
    const hostEl = document.querySelector('.editor-host');
    const count = document.querySelector('.status-count');
    return {
      hostClass: hostEl?.className ?? null,
      hostVisible: hostEl ? getComputedStyle(hostEl).visibility : null,
      toolbar: document.querySelector('.editing-toolbar') !== null,
      toolbarButtons: [...document.querySelectorAll('.tb-btn')].map((b) => b.getAttribute('title')),
      hint: text('.empty-pane'),
      hintKeys: [...document.querySelectorAll('.empty-pane kbd')].map((k) => k.textContent),
      media: text('.media-view'),
      pill: document.querySelector('.status-pill') !== null,
      mode: document.querySelector('.status-mode')?.getAttribute('title') ?? null,
      message: text('.status-msg'),
      count: count ? text('.status-count') : null,
      countTitle: count?.getAttribute('title') ?? null,
      reached: count?.classList.contains('reached') ?? false,
      check: document.querySelector('.status-count .status-check svg') !== null,
      fill: (document.querySelector('.goal-fill') as HTMLElement | null)?.style.width ?? null,
      editorMode: app.editorMode,
      status: app.status,
      light: root.classList.contains('wx-light'),
      vars: Object.fromEntries(
        ['--link', '--accent', '--bg-1', '--modal-surface'].map((v) => [v, style.getPropertyValue(v).trim()]),
      ),
      rootFontSize: style.fontSize,
      pillFontSize: getComputedStyle(document.querySelector('.status-pill') ?? root).fontSize,
      editorFontSize: getComputedStyle(document.querySelector('.cm-editor')!).fontSize,
    };
  },
};

declare global {
  interface Window {
    wxPane: typeof pane;
  }
}
window.wxPane = pane;
document.documentElement.dataset.harness = 'ready';
