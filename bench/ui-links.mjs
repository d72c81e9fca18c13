// Runs bench/ui-links: broken-link marks after a keystroke in a long note, and find and replace's
// matching over a vault's notes, in Node with the UI's code.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/ui-links/vitest.config.ts', '--reporter=dot'], { cwd: root, stdio: 'inherit' });
process.exit(run.status ?? 1);
