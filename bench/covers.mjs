// Runs bench/covers: resolving the cover thumbnails of 500 entries, cold and warm, in Debian's
// Chromium, through the editor's harness page served by wexa-headless --serve. Needs the test
// build of the headless host:
//   WEXA_HARNESS=1 npx vite build --config ui/vite.config.ts && ninja -C build/release wexa-headless-test
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(root, process.env.WEXA_BUILD_DIR ?? 'build/release');
if (!existsSync(join(build, 'src/hosts/wexa-headless-test'))) {
  console.log(`covers: ${join(build, 'src/hosts/wexa-headless-test')} is missing; build it with`);
  console.log('  WEXA_HARNESS=1 npx vite build --config ui/vite.config.ts && ninja -C build/release wexa-headless-test');
  process.exit(1);
}
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/covers/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, WEXA_BUILD_DIR: build },
});
process.exit(run.status ?? 1);
