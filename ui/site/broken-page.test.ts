import { describe, expect, it } from 'vitest';
import { brokenPageLines } from './broken-page';

describe('brokenPageLines', () => {
  it.each([
    ['no error at all', ['  Local    http://localhost:4321/', 'watching for file changes...'], []],
    [
      'the last report, without its stack trace',
      [
        '12:00:01 [ERROR] an older failure',
        '12:00:02 [watch] src/pages/index.astro',
        '12:00:03 [ERROR] [vite] Internal server error: Expected ";" but found "}"',
        '  Plugin: vite:esbuild',
        '  File: /site/src/pages/index.astro:3:9',
        '  Stack trace:',
        '    at failureErrorWithLog (/site/node_modules/esbuild/lib/main.js:1477:15)',
      ],
      ['12:00:03 [ERROR] [vite] Internal server error: Expected ";" but found "}"', '  Plugin: vite:esbuild', '  File: /site/src/pages/index.astro:3:9'],
    ],
    ['a report that starts with its frames', ['Error: boom', '    at x (a.js:1:1)'], ['Error: boom']],
    ['a long report, cut to a dozen lines', ['[ERROR] long', ...Array.from({ length: 20 }, (_, i) => `detail ${i}`)], ['[ERROR] long', ...Array.from({ length: 11 }, (_, i) => `detail ${i}`)]],
  ])('%s', (_what, log, lines) => {
    expect(brokenPageLines(log)).toEqual(lines);
  });
});
