import { join } from 'node:path';
import { it } from 'vitest';
import { launchBrowser, openHarness } from './support/browser';
import { startHost } from './support/host';
import { startHttpServer } from './support/http-server';
import { copyFixture, makeVault, waitForTree } from './vault-page';
import { appPage } from './app-page';
it('shots', async () => {
  const browser = await launchBrowser();
  const server = await startHttpServer();
  server.route('GET', '/latest.json', { contentType: 'application/json', body: JSON.stringify({ version: '1.4.0', notes: 'Faster saves on large sites.\nThe data editor keeps your formatting.' }) });
  const site = await copyFixture('starlight-site');
  const host = await startHost({ vault: join(site.path, 'src/content/docs'), args: ['--allow-loopback'], env: { ...process.env, WEXA_UPDATE_URL: server.url('/latest.json') } });
  const app = await appPage(browser);
  await app.page.setViewportSize({ width: 1280, height: 800 });
  await app.page.addInitScript(() => localStorage.setItem('wexa.settings', JSON.stringify({ devServerPolicy: 'manual', defaultView: 'editor' })));
  await app.page.goto(host.url);
  await waitForTree(app);
  await app.page.getByRole('dialog', { name: 'Update available' }).waitFor();
  await app.page.screenshot({ path: '/tmp/i44/banner.png' });
  await host.stop();
  const v = await makeVault({
    'package.json': '{"name":"s","dependencies":{"astro":"^5.0.0"}}',
    'astro.config.mjs': 'export default {};\n',
    'src/content.config.ts': "import { defineCollection } from 'astro:content';\nimport { file } from 'astro/loaders';\nexport const collections = {\n  authors: defineCollection({ loader: file('src/data/authors.json') }),\n};\n",
    'src/content/blog/first.md': '---\ntitle: First\n---\n',
    'src/data/authors.json': JSON.stringify([{ id: 'ann', name: 'Ann Lee', bio: 'Writes about trains.', featured: true, rank: 3, tags: ['rail', 'travel'], links: [{ href: 'https://x.test' }] }, { id: 'bo', name: 'Bo Berg', bio: 'Edits.' }], null, 2),
  }, 'site');
  const h2 = await startHost({ vault: v.path });
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1100, height: 700 });
  await openHarness(page, h2.url, 'data-editor');
  await page.evaluate(([root]) => (window as any).wexaData.open(root, 'authors'), [join(v.path, 'src/content')]);
  await page.getByRole('button', { name: /Ann Lee/ }).click();
  await page.screenshot({ path: '/tmp/i44/data.png' });
  await browser.close(); await h2.stop(); await server.close(); await site.remove(); await v.remove();
}, 60000);
