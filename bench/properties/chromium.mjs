// The properties panel in Debian's Chromium on the editor harness page of the test host: opening
// a note of 20, 200 and 1,000 keys (the editor state, the block read and the panel drawn, up to a
// layout) and putting an outside change into it while a field has the focus (the merge, up to a
// layout). Prints figures; nothing here fails on time.
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(import.meta.dirname, '../..');
const program = join(root, process.env.WEXA_BUILD_DIR ?? 'build/release', 'src/hosts/wexa-headless-test');

function note(keys, changed = false) {
  const lines = ['---'];
  for (let i = 0; i < keys; i++) {
    const kind = i % 5;
    if (kind === 0) lines.push(`title${i}: A line of text number ${i}`);
    else if (kind === 1) lines.push(`count${i}: ${changed && i === 1 ? 99 : i}`);
    else if (kind === 2) lines.push(`tags${i}: [a, b, c]`);
    else if (kind === 3) lines.push(`draft${i}: false`);
    else lines.push(`date${i}: 2024-03-04`);
  }
  if (changed) lines.push('added: 1');
  lines.push('---', '', 'Body text.', '');
  return lines.join('\n');
}

const dir = mkdtempSync(join(tmpdir(), 'wexa-bench-properties-'));
const host = spawn(program, ['--serve', '--vault', dir, '--config-dir', join(dir, 'config')], { stdio: ['ignore', 'pipe', 'ignore'] });
try {
  const url = await new Promise((ok, fail) => {
    host.on('error', fail);
    host.stdout.on('data', (d) => {
      const m = /http\S+/.exec(String(d));
      if (m) ok(m[0]);
    });
  });
  const browser = await chromium.launch({ executablePath: process.env.WEXA_CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  await page.goto(`${url}harness/editor.html`);
  await page.waitForFunction(() => document.documentElement.dataset.harness === 'ready');
  const rows = [];
  for (const keys of [20, 200, 1000]) {
    const runs = keys >= 1000 ? 5 : 15;
    const r = await page.evaluate(
      async ({ keys, runs, doc, changed }) => {
        const settle = async () => {
          for (let i = 0; i < 3; i++) await new Promise((ok) => queueMicrotask(ok));
          void document.body.offsetHeight;
        };
        const build = [];
        const merge = [];
        for (let r = 0; r < runs + 2; r++) {
          const path = `/v/bench-${keys}-${r}.md`;
          const t0 = performance.now();
          window.wxHarness.open(path, doc);
          await settle();
          const t1 = performance.now();
          document.querySelector('.wx-fm-field textarea')?.focus();
          const t2 = performance.now();
          window.wxHarness.replace(path, changed);
          await settle();
          const t3 = performance.now();
          if (!document.querySelector('.wx-fm-field[data-field-key="added"]')) throw new Error('the merge drew no new row');
          if (r >= 2) {
            build.push(t1 - t0);
            merge.push(t3 - t2);
          }
          window.wxHarness.close(path);
        }
        const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
        return { build: median(build), merge: median(merge) };
      },
      { keys, runs, doc: note(keys), changed: note(keys, true) },
    );
    rows.push(`  ${String(keys).padStart(5)} keys   build ${r.build.toFixed(1).padStart(7)} ms   merge ${r.merge.toFixed(1).padStart(7)} ms`);
  }
  console.log(['properties in Chromium: median of runs (targets: build ≤ 16 ms at 20 keys, ≤ 100 ms at 200; merge ≤ 16 ms at 200)', ...rows].join('\n'));
  await browser.close();
} finally {
  host.kill();
  rmSync(dir, { recursive: true, force: true });
}
