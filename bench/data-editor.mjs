// Runs bench/data-editor: loading and saving one entry of a large data file, in Node with the UI's code.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/data-editor/vitest.config.ts', '--reporter=dot'], { cwd: root, stdio: 'inherit' });
process.exit(run.status ?? 1);
