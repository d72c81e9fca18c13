import { describe, expect, it } from 'vitest';
import { sizeText, viewerMimeType } from './viewer';

describe('the viewer`s file facts', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [5 * 1048576 + 104858, '5.1 MB'],
  ])('%i bytes read %s', (n, want) => expect(sizeText(n)).toBe(want));

  it.each([
    ['a/B.JPG', 'image/jpeg'],
    ['x.svg', 'image/svg+xml'],
    ['x.opus', 'audio/ogg'],
    ['x.3gp', 'audio/3gpp'],
    ['x.mkv', 'video/x-matroska'],
    ['x.ogv', 'video/ogg'],
    ['x.pdf', 'application/pdf'],
    ['x.heic', 'application/octet-stream'],
    ['noext', 'application/octet-stream'],
  ])('%s is shown as %s', (path, want) => expect(viewerMimeType(path)).toBe(want));
});
