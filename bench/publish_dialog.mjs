// Runs bench/publish-dialog: the publish dialog over 2,000 changes and 500 notes in Chromium.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/publish-dialog/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
