// Runs bench/settings-search: the Settings screen's search pass over every tab, in Debian's
// Chromium against wexa-headless --serve (the test build, whose harness pages hold the bench page).
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(root, process.env.WEXA_BUILD_DIR ?? 'build/release');
if (!existsSync(join(build, 'src/hosts/wexa-headless-test'))) {
  console.log(`settings-search: ${join(build, 'src/hosts/wexa-headless-test')} is missing; build it with make core-test`);
  process.exit(1);
}
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/settings-search/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, WEXA_BUILD_DIR: build },
});
process.exit(run.status ?? 1);
