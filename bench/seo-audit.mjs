// Runs bench/seo-audit: the entry audit on long generated notes and on one hostile line, and the
// collection audit of the link benchmark's vault through wexa-headless --serve.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/seo-audit/vitest.config.ts', '--reporter=dot'], { cwd: root, stdio: 'inherit' });
process.exit(run.status ?? 1);
