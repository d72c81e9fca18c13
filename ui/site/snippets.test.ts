// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { prefsReset } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { COMPAT_STYLE_ID, cssSnippets, USER_STYLE_ID } from './snippets.svelte';

let fake: FakeBridge;
const userCss = () => document.getElementById(USER_STYLE_ID)?.textContent;
const snippet = (name: string, enabled: boolean) => ({ name, path: `/v/.wexa/snippets/${name}.css`, css: `.${name} { color: red; }`, enabled });

beforeEach(() => {
  prefsReset();
  Object.assign(settings, defaultSettings());
  app.contentRoot = '/v';
  cssSnippets.clear();
  fake = installFakeBridge().answer('prefs_set', null);
});

describe('css snippets', () => {
  it('writes the switched-on snippets in list order and the name mapping once', async () => {
    settings.cssSnippets = { b: true, c: false };
    fake.answer('list_css_snippets', [snippet('a', true), snippet('b', true), snippet('c', false)]);
    await cssSnippets.load();
    expect(fake.callsOf('list_css_snippets')[0].args).toEqual({ vault: '/v', overrides: { b: true, c: false } });
    expect(userCss()).toBe('/* snippet: a */\n.a { color: red; }\n\n/* snippet: b */\n.b { color: red; }');
    const compat = document.getElementById(COMPAT_STYLE_ID)!.textContent!;
    expect(compat).toContain('.wx-html-block, .cm-content, .wx-preview {');
    expect(compat).toContain('--text-muted: var(--text-dim);');
    expect(compat.match(/^  --[a-z-]+: /gm)).toHaveLength(20);
  });

  it('switches by name, saves the switch and rewrites the rules at once', async () => {
    fake.answer('list_css_snippets', [snippet('dim', false)]);
    await cssSnippets.load();
    expect(userCss()).toBe('');
    cssSnippets.toggle('dim', true);
    expect(userCss()).toContain('/* snippet: dim */');
    expect(fake.callsOf('prefs_set').at(-1)?.args.value).toMatchObject({ settings: { cssSnippets: { dim: true } } });
    cssSnippets.toggle('dim', false);
    expect(userCss()).toBe('');
    expect(settings.cssSnippets).toEqual({ dim: false });
  });

  it('keeps the list when the listing fails, and clear empties the rules', async () => {
    fake.answer('list_css_snippets', [snippet('a', true)]);
    await cssSnippets.load();
    fake.fail('list_css_snippets', 'No project is open.');
    await cssSnippets.load();
    expect(cssSnippets.all.map((s) => s.name)).toEqual(['a']);
    expect(cssSnippets.loading).toBe(false);
    cssSnippets.clear();
    expect([cssSnippets.all, userCss()]).toEqual([[], '']);
  });
});
