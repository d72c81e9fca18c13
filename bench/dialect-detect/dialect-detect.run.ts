// Site dialect detection of a generated Astro site through the real read_file_bytes of
// wexa-headless --serve: 12 plugins (known packages, packages read from node_modules, local
// files), a local plugin reaching 40 chained local modules, and 40 stylesheets. Prints the time
// and the number of reads; nothing here passes or fails on time.
import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, tempDir, type Host } from '../../tests/e2e/support/host';

const ROUNDS = 10;

let browser: Browser;
let host: Host;
let site: Awaited<ReturnType<typeof tempDir>>;

async function put(rel: string, text: string) {
  const path = join(site.path, rel);
  await mkdir(dirname(path), { recursive: true });
  await writeFile(path, text);
}

async function generate() {
  const known = ['remark-math', 'rehype-katex', 'remark-directive', 'remark-github-blockquote-alert'];
  const packages = ['remark-fancy-callouts', 'remark-sparkle', 'rehype-figure-grid', 'remark-plain-words'];
  const local = ['./src/plugins/wiki.mjs', './src/plugins/grid.mjs', './src/plugins/chain.mjs', './src/plugins/marks.mjs'];
  const names = [...known, ...packages, ...local].map((_, i) => `p${i}`);
  const imports = [...known, ...packages, ...local].map((spec, i) => `import ${names[i]} from '${spec}';`).join('\n');
  await put('package.json', JSON.stringify({ dependencies: { astro: '^5.4.0', ...Object.fromEntries([...known, ...packages].map((p) => [p, '1.0.0'])) } }));
  await put(
    'astro.config.mjs',
    `${imports}\nimport { defineConfig } from 'astro/config';\n// A site with many plugins.\nexport default defineConfig({\n  markdown: {\n    remarkPlugins: [${names.slice(0, 6).join(', ')}],\n    rehypePlugins: [${names.slice(6).join(', ')}],\n  },\n});\n`,
  );
  for (const p of packages) {
    await put(`node_modules/${p}/package.json`, JSON.stringify({ name: p, exports: { '.': { import: './dist/index.js' } } }));
    await put(`node_modules/${p}/dist/index.js`, `import { visit } from 'unist-util-visit';\nexport default function plugin() {\n  return (tree) => visit(tree, 'text', () => {});\n}\n`);
  }
  await put('src/plugins/wiki.mjs', "import wiki from 'remark-wiki-link';\nexport default wiki;\n");
  await put('src/plugins/grid.mjs', "const cls = 'image-grid';\nexport default () => cls;\n");
  await put('src/plugins/marks.mjs', "export default () => (node) => node.value.replace(/==(.+?)==/g, '$1');\n");
  await put('src/plugins/chain.mjs', "import './chain/m0.mjs';\nexport default () => {};\n");
  for (let i = 0; i < 40; i++)
    await put(`src/plugins/chain/m${i}.mjs`, `${i + 1 < 40 ? `import './m${i + 1}.mjs';\n` : ''}${Array.from({ length: 40 }, (_, k) => (k === i ? '' : `import './m${k}.mjs';`)).join('\n')}\nexport const n${i} = ${i};\n`);
  for (let i = 0; i < 40; i++) await put(`src/styles/s${String(i).padStart(2, '0')}.css`, `.image-grid:has(> :nth-child(${(i % 5) + 2})) { display: grid; grid-template-columns: repeat(${(i % 3) + 2}, 1fr); }\n`);
}

beforeAll(async () => {
  site = await tempDir('wexa-dialect-bench-');
  await generate();
  browser = await launchBrowser();
  host = await startHost({ vault: site.path });
});
afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await site?.remove();
});

it('prints detection figures', async () => {
  const page = await browser.newPage();
  await openHarness(page, host.url, 'editor');
  type Run = { ms: number; reads: number; dialect: { features: Record<string, { renders: boolean | null; via: string[] }> } };
  const runs: Run[] = [];
  for (let i = 0; i < ROUNDS; i++)
    runs.push(await page.evaluate((root) => (window as unknown as { wxHarness: { detectSite(r: string): Promise<Run> } }).wxHarness.detectSite(root), site.path));
  await page.close();
  const ms = runs.map((r) => r.ms).sort((a, b) => a - b);
  const rendered = Object.entries(runs[0].dialect.features)
    .filter(([, f]) => f.renders)
    .map(([name]) => name);
  console.log(
    [
      `dialect-detect: 12 plugins, 40 chained local modules, 40 stylesheets; ${ROUNDS} runs (target ≤ 300 ms)`,
      `  first ${runs[0].ms.toFixed(1)} ms, median ${ms[Math.floor(ms.length / 2)].toFixed(1)} ms, max ${ms[ms.length - 1].toFixed(1)} ms`,
      `  read_file_bytes calls per run: ${runs[0].reads}`,
      `  rendered: ${rendered.join(', ')}`,
    ].join('\n'),
  );
});
