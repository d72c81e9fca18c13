import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandList } from './list';
import { app } from '../../core/state.svelte';
import { toastStore } from '../../core/messages/toasts.svelte';
import { installFakeBridge, type FakeBridge } from '../../core/testing/fake-bridge';
import { PRODUCT_PAGES } from '../../core/product-pages';

let fake: FakeBridge;
const run = async (id: string) => {
  const row = commandList().find((c) => c.id === id);
  if (!row) throw new Error(`no row ${id}`);
  await row.run();
};
const NO_CONFIGS = { siteConfig: null, astroConfig: null, contentConfig: null, hasConfigMarkers: false };

/// Runs the row, then answers how long its status stays: the status right after, and whether it
/// is still there just before `ms` and gone at `ms`.
async function statusLife(id: string, ms: number) {
  await run(id);
  const text = app.status;
  vi.advanceTimersByTime(ms - 1);
  const kept = app.status === text;
  vi.advanceTimersByTime(1);
  return { text, kept, gone: app.status === '' };
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  app.status = '';
  app.contentRoot = '/site/src/content';
  app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
  app.siteConfigs = null;
  app.tabs = [];
  app.active = null;
  toastStore.items = [];
});
afterEach(() => vi.useRealTimers());

describe('configuration files', () => {
  it.each(['open-site-config', 'open-astro-config', 'open-content-config'])('%s without a project says so for 4 s', async (id) => {
    app.project = null;
    expect(await statusLife(id, 4000)).toEqual({ text: 'No Astro project detected', kept: true, gone: true });
    expect(fake.callsOf('resolve_site_configs')).toHaveLength(0);
  });

  it.each([
    ['open-site-config', 'src/config.ts or astro.config.* not found in this project'],
    ['open-astro-config', 'astro.config.* not found in this project'],
    ['open-content-config', 'content.config.* or astro.config.* not found in this project'],
  ])('%s with no file known resolves them, then says %j for 4 s', async (id, text) => {
    fake.answer('resolve_site_configs', NO_CONFIGS);
    expect(await statusLife(id, 4000)).toEqual({ text, kept: true, gone: true });
    expect(fake.callsOf('resolve_site_configs')).toHaveLength(1);
  });

  it.each([
    ['open-site-config', { siteConfig: '/site/src/config.ts' }, '/site/src/config.ts'],
    ['open-site-config', {}, '/site/astro.config.mjs'],
    ['open-content-config', { contentConfig: '/site/src/content.config.ts' }, '/site/src/content.config.ts'],
    ['open-content-config', {}, '/site/astro.config.mjs'],
    ['open-astro-config', { siteConfig: '/site/src/config.ts' }, '/site/astro.config.mjs'],
    ['edit-astro-config', {}, '/site/astro.config.mjs'],
  ])('%s with %j opens %s in a text tab named by its last segment', async (id, found, path) => {
    const configs = { ...NO_CONFIGS, astroConfig: '/site/astro.config.mjs', ...found };
    if (id === 'edit-astro-config') app.siteConfigs = configs;
    fake.answer('resolve_site_configs', configs).answer('read_file_bytes', Array.from(new TextEncoder().encode('export default {};\n')));
    await run(id);
    expect(app.tabs.map((t) => [t.path, t.name, t.kind])).toEqual([[path, path.split('/').pop(), 'text']]);
    expect(app.active).toBe(path);
    expect(fake.callsOf('read_file_bytes')[0].args).toMatchObject({ path, projectRoot: '/site' });
  });
});

describe('window and documentation rows', () => {
  it('a failing new window shows its error in the status for 5 s', async () => {
    fake.fail('open_new_instance', 'no display');
    expect(await statusLife('new-window', 5000)).toEqual({ text: 'no display', kept: true, gone: true });
    expect(fake.callsOf('open_new_instance')[0].args).toEqual({ vault: null });
  });

  it('a failing documentation link raises an error notice naming the address', async () => {
    fake.fail('open_url', 'no browser');
    await run('open-docs');
    expect(fake.callsOf('open_url')[0].args).toEqual({ url: PRODUCT_PAGES.docs });
    expect(toastStore.items.map((t) => [t.kind, t.text])).toEqual([['error', `Could not open ${PRODUCT_PAGES.docs}: no browser`]]);
  });
});
