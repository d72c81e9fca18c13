import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { availableParallelism } from 'node:os';
import { resolve } from 'node:path';

export default defineConfig({
  root: resolve(import.meta.dirname),
  plugins: [svelte()],
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    include: ['**/*.test.ts'],
    // A jsdom window costs over a second per file; files that need one say so in their first
    // line (`// @vitest-environment jsdom`).
    environment: 'node',
    // Not a host origin: unit tests install a fake bridge instead.
    environmentOptions: { jsdom: { url: 'https://unit.test/' } },
    // Limits catch a hang, never slowness (that is the benchmarks' job): a file's first test
    // also pays for its imports, which on two busy cores can take longer than vitest's 5 s.
    testTimeout: 30_000,
    // Each file gets a fresh context for its modules and globals in a worker process that runs
    // file after file, instead of a process of its own: starting one, and a jsdom window in it,
    // cost more than most files' tests. What lives on the process itself (its environment
    // variables) a file that changes it puts back.
    pool: 'vmForks',
    setupFiles: ['core/testing/file-context.ts'],
    // Vitest keeps a core for itself by default, which on two cores halves the run.
    maxWorkers: availableParallelism(),
    hookTimeout: 180_000,
  },
});
