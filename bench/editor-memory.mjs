// Runs the editor's typing memory benchmark: the page's heap after keys typed into notes of 10,
// 100 and 500 KB in Debian's Chromium (bench/memory/typing.run.ts, the release build of
// wexa-headless), and the web process's memory after the same keys in the desktop window under
// Xvfb (bench/memory/desktop-typing.run.ts, the test build wexa-test). Prints figures only.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(root, process.env.WEXA_BUILD_DIR ?? 'build/release');
const vitest = ['vitest', 'run', '--config', 'bench/memory/vitest.config.ts', '--reporter=dot'];
let status = 0;
if (!existsSync(join(build, 'src/hosts/wexa-headless'))) {
  console.log(`editor memory: ${join(build, 'src/hosts/wexa-headless')} is missing; build it with make core`);
  status = 1;
} else {
  const page = spawnSync('npx', vitest, { cwd: root, stdio: 'inherit', env: { ...process.env, WEXA_BUILD_DIR: build, WEXA_BENCH_FILE: 'typing.run.ts' } });
  status ||= page.status ?? 1;
}
if (!existsSync(join(build, 'src/hosts/wexa-test'))) {
  console.log(`editor memory: ${join(build, 'src/hosts/wexa-test')} is missing; build it with make core-test`);
  status ||= 1;
} else {
  const desktop = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24 -nolisten tcp', 'npx', ...vitest], {
    cwd: root,
    stdio: 'inherit',
    env: { ...process.env, WEXA_BUILD_DIR: build, WEXA_BENCH_FILE: 'desktop-typing.run.ts' },
  });
  status ||= desktop.status ?? 1;
}
process.exit(status);
