// Opening a generated Astro site of 10,000 blog notes in the real UI (the content-model harness
// page) against wexa-headless --serve, the dev server off: ms from the switch to the end of the
// load (vaultLoading false), and ms of learning the project again (components, the learning step
// and the site configuration files). Prints figures; nothing here passes or fails on time.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, tempDir, type Host } from '../../tests/e2e/support/host';

const NOTES = 10_000;
const RUNS = 5;

type Harness = { switchTo: (path: string) => Promise<boolean>; pick: () => Promise<unknown>; relearn: () => Promise<void>; loading: () => boolean };
declare const wexaContentModel: Harness;

const CONFIG = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';
const blog = defineCollection({
  loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
  schema: z.object({ title: z.string(), description: z.string().optional(), pubDate: z.coerce.date(), draft: z.boolean().default(false) }),
});
export const collections = { blog };
`;

async function site(root: string, name: string, notes: number): Promise<string> {
  const dir = join(root, name);
  await mkdir(join(dir, 'src/content/blog'), { recursive: true });
  await writeFile(join(dir, 'package.json'), JSON.stringify({ name, dependencies: { astro: '5.18.2' } }));
  await writeFile(join(dir, 'astro.config.mjs'), "import { defineConfig } from 'astro/config';\nexport default defineConfig({ site: 'https://example.com' });\n");
  await writeFile(join(dir, 'src/content.config.ts'), CONFIG);
  for (let i = 0; i < notes; i++) {
    const folder = join(dir, 'src/content/blog', `year-${2000 + (i % 20)}`);
    if (i < 20) await mkdir(folder, { recursive: true });
    await writeFile(join(folder, `post-${i}.md`), `---\ntitle: Post ${i}\npubDate: 2024-01-${String((i % 28) + 1).padStart(2, '0')}\n---\n\nBody of post ${i}.\n`);
  }
  return dir;
}

let browser: Browser;
let host: Host;
let page: Page;
let cleanup: () => Promise<void>;
let big: string;
let small: string;

beforeAll(async () => {
  const dir = await tempDir('wexa-bench-open-');
  cleanup = dir.remove;
  big = await site(dir.path, 'big', NOTES);
  small = await site(dir.path, 'small', 10);
  const config = join(dir.path, 'config');
  await mkdir(config);
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'manual' } }));
  host = await startHost({ vault: false, configDir: config, args: ['--pick', big, '--pick', small] });
  browser = await launchBrowser();
  page = await browser.newPage();
  await openHarness(page, host.url, 'content-model');
  await page.evaluate(() => wexaContentModel.pick());
  await page.evaluate(() => wexaContentModel.pick());
}, 300_000);
afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await cleanup?.();
});

const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

it('prints the opening figures', async () => {
  const opens: number[] = [];
  const relearns: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await page.evaluate((p) => wexaContentModel.switchTo(p), small);
    const open = await page.evaluate(async (p) => {
      const start = performance.now();
      await wexaContentModel.switchTo(p);
      return performance.now() - start;
    }, big);
    opens.push(open);
    relearns.push(
      await page.evaluate(async () => {
        const start = performance.now();
        await wexaContentModel.relearn();
        return performance.now() - start;
      }),
    );
  }
  console.log(`open-project: ${NOTES} notes, ${RUNS} runs`);
  console.log(`  open (switch to vaultLoading false): median ${median(opens).toFixed(0)} ms, max ${Math.max(...opens).toFixed(0)} ms`);
  console.log(`  relearn (components, learning step, site configs): median ${median(relearns).toFixed(0)} ms`);
}, 600_000);
