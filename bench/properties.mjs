// Runs bench/properties: building the properties panel and merging an outside change, in Node
// with the UI's code (jsdom) and in Chromium on the test host's editor page.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/properties/vitest.config.ts', '--reporter=dot'], { cwd: root, stdio: 'inherit' });
const browser = spawnSync('node', ['bench/properties/chromium.mjs'], { cwd: root, stdio: 'inherit' });
process.exit(run.status || browser.status || 0);
