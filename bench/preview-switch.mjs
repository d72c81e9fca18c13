// Runs bench/preview-switch: the preview frame following the active note, in Debian's Chromium against
// wexa-headless --serve and the dev-blog fixture's own Astro dev server (port 4377).
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(root, process.env.WEXA_BUILD_DIR ?? 'build/release');
if (!existsSync(join(build, 'src/hosts/wexa-headless-test'))) {
  console.log(`preview-switch: ${join(build, 'src/hosts/wexa-headless-test')} is missing; build it with make core-test`);
  process.exit(1);
}
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/preview-switch/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, WEXA_BUILD_DIR: build },
});
process.exit(run.status ?? 1);
