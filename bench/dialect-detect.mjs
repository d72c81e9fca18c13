// Runs bench/dialect-detect: site dialect detection of a generated site in Chromium through the
// headless host's read_file_bytes.
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/dialect-detect/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
