// Runs bench/content-model: the UI's learning step in Node over 10,000 generated notes.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/content-model/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
