// Runs bench/open-project: opening a generated site of 10,000 notes in Chromium.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/open-project/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
