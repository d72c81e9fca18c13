// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import { copyFullPath, copyRelativePath, copyText } from './clipboard';

let written: string[] = [];
function clipboard(accepts: boolean) {
  written = [];
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: {
      writeText: async (t: string) => {
        if (!accepts) throw new DOMException('Write permission denied.', 'NotAllowedError');
        written.push(t);
      },
    },
  });
}
afterEach(() => Reflect.deleteProperty(navigator, 'clipboard'));

it('answers whether the clipboard took the text', async () => {
  clipboard(false);
  expect(await copyText('x')).toBe(false);
  clipboard(true);
  expect(await copyText('x')).toBe(true);
  expect(written).toEqual(['x']);
});

it.each([
  ['/v/blog/post.md', '/v', 'blog/post.md'],
  ['/v/blog/post.md', '/v/', 'blog/post.md'],
  ['/v2/post.md', '/v', '/v2/post.md'],
  ['/V/post.md', '/v', '/V/post.md'],
  ['/v/a\\b.md', '/v', 'a\\b.md'],
  ['/v/post.md', null, '/v/post.md'],
])('copyRelativePath(%j, %j)', async (path, root, want) => {
  clipboard(true);
  expect(await copyRelativePath(path, root)).toBe(true);
  expect(written).toEqual([want]);
});

it('copies the full path with its slashes', async () => {
  clipboard(true);
  await copyFullPath('/v/blog/post.md');
  expect(written).toEqual(['/v/blog/post.md']);
});
