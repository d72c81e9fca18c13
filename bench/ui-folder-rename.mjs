// Runs bench/ui-folder-rename: renaming a folder of 20 and of 200 notes from the file tree of a
// generated 5,000-note vault in the real UI in Debian's Chromium, ms from the rename to its
// status, with the link rewrites' share.
// Needs the release host and the vault generator:
//   make core && ninja -C build/release bench_gen_vault
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(root, process.env.WEXA_BUILD_DIR ?? 'build/release');
for (const needed of ['src/hosts/wexa-headless', 'bench/bench_gen_vault'])
  if (!existsSync(join(build, needed))) {
    console.log(`ui-folder-rename: ${join(build, needed)} is missing; build it with`);
    console.log('  make core && ninja -C build/release bench_gen_vault');
    process.exit(1);
  }
const run = spawnSync('npx', ['vitest', 'run', '--config', 'bench/ui-folder-rename/vitest.config.ts', '--reporter=dot'], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, WEXA_BUILD_DIR: build },
});
process.exit(run.status ?? 1);
