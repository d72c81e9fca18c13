import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the vault-open benchmark with the end-to-end support; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['vault-open.run.ts', 'app-open.run.ts'],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 300_000,
    silent: false,
  },
});
