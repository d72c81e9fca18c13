// Runs bench/memory: what wexa-headless --serve and the app page in Debian's Chromium hold once
// the page has loaded a generated vault of 5,000 notes, beside an empty vault and a static page
// with the same style sheets; then what every process of the desktop program holds idle on the
// same vault, beside a WebKitGTK window showing that static page (bench/memory/desktop.mjs).
// Needs the release build (`make core`) and, for the desktop half, the test build.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(root, process.env.WEXA_BUILD_DIR ?? 'build/release');
for (const program of ['src/hosts/wexa-headless', 'bench/bench_gen_vault']) {
  if (!existsSync(join(build, program))) {
    console.log(`memory: ${join(build, program)} is missing; build it with make core`);
    process.exit(1);
  }
}
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/memory/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, WEXA_BUILD_DIR: build },
});
const desktop = spawnSync(process.execPath, [join(root, 'bench/memory/desktop.mjs')], { cwd: root, stdio: 'inherit' });
process.exit(run.status || desktop.status || 0);
