import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the SEO audit benchmark; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['seo-audit.run.ts'],
    environment: 'jsdom',
    environmentOptions: { jsdom: { url: 'https://bench.test/' } },
    testTimeout: 600_000,
    silent: false,
  },
});
