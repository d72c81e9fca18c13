// Runs bench/open-project: opening a generated site of 10,000 notes in Chromium, then the
// desktop half (bench/open-project/desktop.mjs): the wexa window opening 5,000 notes under Xvfb.
import { spawnSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/open-project/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
});
const desktop = spawnSync(process.execPath, [join(root, 'bench/open-project/desktop.mjs')], { cwd: root, stdio: 'inherit' });
process.exit(run.status || desktop.status || 0);
