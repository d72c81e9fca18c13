import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the site dialect benchmark against wexa-headless --serve; it prints figures and never
// fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['dialect-detect.run.ts'],
    environment: 'node',
    testTimeout: 300_000,
    hookTimeout: 120_000,
    silent: false,
  },
});
