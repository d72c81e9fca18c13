// Runs bench/find-count: the find bar's count refresh on a long note, in Node with the UI's code.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/find-count/vitest.config.ts', '--reporter=dot'], { cwd: root, stdio: 'inherit' });
process.exit(run.status ?? 1);
