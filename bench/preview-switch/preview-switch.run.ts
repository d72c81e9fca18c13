// The site preview following the active note: ms from activating another note's tab to the
// preview frame's new address, on a copy of dev-blog whose posts have pages, once while the
// route is still asked of the dev server (probed) and then from the route cache (cached).
// Prints figures; nothing here passes or fails on time.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { repoRoot, startHost, tempDir, type Host } from '../../tests/e2e/support/host';

const POSTS = 12;
const ROUNDS = 10;
const fixture = join(repoRoot, 'tests/fixtures/dev-blog');

let browser: Browser;
let host: Host;
let dir: Awaited<ReturnType<typeof tempDir>>;
let site: string;

beforeAll(async () => {
  dir = await tempDir('wexa-bench-preview-');
  site = join(dir.path, 'dev-blog');
  mkdirSync(site);
  for (const name of readdirSync(fixture)) execFileSync('cp', [name === 'node_modules' ? '-al' : '-a', join(fixture, name), site]);
  mkdirSync(join(site, 'src/pages/blog'), { recursive: true });
  writeFileSync(
    join(site, 'src/pages/blog/[...slug].astro'),
    "---\nimport { getCollection } from 'astro:content';\nexport async function getStaticPaths() {\n" +
      "  return (await getCollection('blog')).map((post) => ({ params: { slug: post.id }, props: { post } }));\n}\n" +
      'const { post } = Astro.props;\n---\n<h1>{post.data.title}</h1>\n',
  );
  for (let i = 1; i <= POSTS; i++)
    writeFileSync(join(site, `src/content/blog/post-${i}.md`), `---\ntitle: Post ${i}\npubDate: 2026-01-0${(i % 9) + 1}\n---\n\nBody ${i}.\n`);
  const config = join(dir.path, 'config');
  mkdirSync(config);
  const settings = { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'background', devServerTrustedRoots: [site] };
  writeFileSync(join(config, 'wexa-prefs.json'), JSON.stringify({ settings }));
  browser = await launchBrowser();
  host = await startHost({ vault: site, configDir: config, env: { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' } });
});
afterAll(async () => {
  await host?.stop();
  await browser?.close();
  await dir?.remove();
});

// Clicks the tab of `path` and answers the ms until the frame's address changes.
const switchTo = (page: Page, path: string) =>
  page.evaluate(
    (p) =>
      new Promise<number>((resolve) => {
        const frame = document.querySelector('iframe[title="Site preview"]')!;
        const before = frame.getAttribute('src');
        const t0 = performance.now();
        const seen = new MutationObserver(() => {
          if (frame.getAttribute('src') === before) return;
          seen.disconnect();
          resolve(performance.now() - t0);
        });
        seen.observe(frame, { attributes: true, attributeFilter: ['src'] });
        (document.querySelector(`.wx-tab[data-path="${CSS.escape(p)}"] .wx-tab-label`) as HTMLElement).click();
      }),
    path,
  );

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)].toFixed(1);

it('prints ms from activating a note to the frame address', async () => {
  const page = await browser.newPage();
  await page.goto(host.url);
  await page.waitForSelector('.wx-tree');
  const notes = Array.from({ length: POSTS }, (_, i) => join(site, `src/content/blog/post-${i + 1}.md`));
  for (const n of notes) {
    await page.locator(`.wx-tree-row[data-path="${n}"]`).click();
    await page.locator(`.wx-tab[data-path="${n}"]`).waitFor();
  }
  await page.keyboard.press('Control+e');
  await page.locator('iframe[title="Site preview"]').waitFor({ timeout: 120_000 });
  const probed: number[] = [];
  const cached: number[] = [];
  // The first visit of each post asks the server; later visits find the answer cached.
  for (let i = 0; i < POSTS; i++) probed.push(await switchTo(page, notes[(i + 1) % POSTS]));
  for (let r = 0; r < ROUNDS; r++) for (let i = 0; i < POSTS; i++) cached.push(await switchTo(page, notes[(i + 1) % POSTS]));
  console.log(
    `preview-switch: dev-blog with ${POSTS} posts (target: cached under 50 ms)\n` +
      `  probed  median ${median(probed)} ms over ${probed.length}\n  cached  median ${median(cached)} ms over ${cached.length}`,
  );
});
