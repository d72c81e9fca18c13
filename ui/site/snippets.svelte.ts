// The vault's CSS snippets (.wexa/snippets/*.css): listed by the core with the user's switches,
// the switched-on ones written into one style element of the page. A second element, written
// once, maps another Markdown editor's variable names onto Wexa's, so snippets made for it work.

import { listCssSnippets, revealInExplorer, snippetsDir, type JsonObject } from '../core/client';
import { app } from '../core/state.svelte';
import { settings, settingsSave } from '../core/prefs/settings.svelte';

export type CssSnippet = { name: string; path: string; css: string; enabled: boolean };

export const USER_STYLE_ID = 'wx-user-snippets';
export const COMPAT_STYLE_ID = 'wx-compat-vars';

const COMPAT_VARS: [string, string][] = [
  ['--background-primary', 'var(--bg-1)'],
  ['--background-primary-alt', 'var(--bg-2)'],
  ['--background-secondary', 'var(--bg-2)'],
  ['--background-secondary-alt', 'var(--bg-3, var(--bg-2))'],
  ['--background-modifier-border', 'var(--border)'],
  ['--background-modifier-hover', 'var(--bg-hover)'],
  ['--text-normal', 'var(--text)'],
  ['--text-muted', 'var(--text-dim)'],
  ['--text-faint', 'var(--text-faint)'],
  ['--text-accent', 'var(--accent)'],
  ['--text-on-accent', 'var(--bg-1)'],
  ['--interactive-accent', 'var(--accent)'],
  ['--interactive-accent-hover', 'var(--accent-2, var(--accent))'],
  ['--interactive-normal', 'var(--bg-2)'],
  ['--interactive-hover', 'var(--bg-hover)'],
  ['--radius-s', '4px'],
  ['--radius-m', '6px'],
  ['--radius-l', '10px'],
  ['--font-text', 'inherit'],
  ['--font-interface', 'inherit'],
];

/// The mapping's style text: the names resolve inside raw HTML blocks, the editor's content and
/// the preview.
export const compatVarsCss = (): string =>
  `.wx-html-block, .cm-content, .wx-preview {\n${COMPAT_VARS.map(([k, v]) => `  ${k}: ${v};`).join('\n')}\n}\n`;

function readSnippet(v: JsonObject): CssSnippet | null {
  const { name, path, css, enabled } = v;
  if (typeof name !== 'string' || typeof path !== 'string' || typeof css !== 'string') return null;
  return { name, path, css, enabled: enabled === true };
}

function styleElement(id: string): HTMLStyleElement {
  let el = document.getElementById(id) as HTMLStyleElement | null;
  if (!el) {
    el = document.createElement('style');
    el.id = id;
    document.head.appendChild(el);
  }
  return el;
}

class SnippetStore {
  all = $state.raw<CssSnippet[]>([]);
  loading = $state(false);

  /// Lists the open vault's snippets with the user's switches and applies them; a failed
  /// listing keeps the list as it was.
  async load() {
    const vault = app.contentRoot;
    if (vault == null) return;
    this.loading = true;
    try {
      const answer = await listCssSnippets(vault, { ...settings.cssSnippets });
      if (app.contentRoot === vault) this.take(answer);
    } catch {
      // No project, or the folder cannot be read: what was listed stays.
    } finally {
      this.loading = false;
    }
  }

  /// Takes a listing (the vault opener lists them itself) and applies it.
  take(answer: JsonObject[]) {
    this.all = answer.map(readSnippet).filter((s): s is CssSnippet => s !== null);
    this.apply();
  }

  apply() {
    if (typeof document === 'undefined') return;
    if (!document.getElementById(COMPAT_STYLE_ID)) styleElement(COMPAT_STYLE_ID).textContent = compatVarsCss();
    styleElement(USER_STYLE_ID).textContent = this.all
      .filter((s) => s.enabled)
      .map((s) => `/* snippet: ${s.name} */\n${s.css}`)
      .join('\n\n');
  }

  /// Switches a snippet by name; the switch is the user's, so it holds in every vault that has
  /// a snippet of that name.
  toggle(name: string, on: boolean) {
    this.all = this.all.map((s) => (s.name === name ? { ...s, enabled: on } : s));
    settings.cssSnippets = { ...settings.cssSnippets, [name]: on };
    settingsSave();
    this.apply();
  }

  async openFolder() {
    const vault = app.contentRoot;
    if (vault == null) return;
    try {
      await revealInExplorer(await snippetsDir(vault));
    } catch {
      // Nothing to show then.
    }
  }

  /// Forgets the previous vault's snippets; their rules go with them.
  clear() {
    this.all = [];
    if (typeof document !== 'undefined') {
      const el = document.getElementById(USER_STYLE_ID);
      if (el) el.textContent = '';
    }
  }
}

export const cssSnippets = new SnippetStore();
export const clearCssSnippets = () => cssSnippets.clear();
export const applyCssSnippets = (answer: JsonObject[]) => cssSnippets.take(answer);
