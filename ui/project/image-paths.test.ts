import { describe, expect, it } from 'vitest';
import { applyImagePathSetting, detectImageFolder, detectImagePathStyle, readImagePath, writeImagePath, type ImagePathStyle } from './image-paths';

describe('image path styles', () => {
  it.each([
    [['/images/a.png', '/images/b.png', './a.png'], { kind: 'public', dir: 'images', markdown: false, fromRoot: false }],
    [['/public/img/a.png'], { kind: 'public', dir: 'img', markdown: false, fromRoot: true }],
    [['~/assets/blog/a.jpg', ['@/assets/x.png', '@/assets/y.png']], { kind: 'alias', prefix: '@/assets/', markdown: false }],
    [['![](../img/a.webp "t")', 'a.svg'], { kind: 'relative', dotSlash: true, markdown: true }],
    [['https://x.org/a.png', '[[a.png]]', 'notes.pdf', '@a.png', ''], null],
  ])('%j -> %j', (values, want) => {
    expect(detectImagePathStyle(values)).toEqual(want);
  });

  it('reads Markdown image values with angle brackets', () => {
    expect(readImagePath('![alt](<my pic.png>)')).toEqual({ path: 'my pic.png', markdown: true });
    expect(readImagePath('a.png?v=2')).toEqual({ path: 'a.png?v=2', markdown: false });
  });

  it.each([
    [{ kind: 'relative', dotSlash: true, markdown: false }, 'blog/post/img/a.png', 'blog/post', './img/a.png'],
    [{ kind: 'relative', dotSlash: true, markdown: false }, 'assets/a.png', 'blog/post', '../../assets/a.png'],
    [{ kind: 'relative', dotSlash: false, markdown: true }, 'blog/my pic.png', 'blog', '![](<my pic.png>)'],
    [{ kind: 'public', dir: 'images', markdown: false, fromRoot: true }, 'images/a.png', 'blog', '/public/images/a.png'],
    [{ kind: 'public', dir: 'images', markdown: false, fromRoot: false }, '/images/a.png', 'blog', '/images/a.png'],
    [{ kind: 'alias', prefix: '@/assets/', markdown: false }, 'src/assets/x/a.png', 'blog', '@/assets/a.png'],
  ] as [ImagePathStyle, string, string, string][])('writes %o %j from %j as %j', (style, path, folder, want) => {
    expect(writeImagePath(style, path, folder)).toBe(want);
  });

  it('finds the image folder of relative values', () => {
    expect(detectImageFolder([
      { value: './img/a.png', pageFolder: 'blog/a' },
      { value: 'img/b.png', pageFolder: 'blog/b' },
      { value: '../../assets/c.png', pageFolder: 'blog/c' },
      { value: '../../../x.png', pageFolder: 'blog/c' },
    ])).toEqual({ kind: 'beside', sub: 'img' });
    expect(detectImageFolder([{ value: '../../assets/c.png', pageFolder: 'blog/c' }])).toEqual({ kind: 'folder', dir: 'assets' });
  });

  it('follows the collection setting', () => {
    const pub: ImagePathStyle = { kind: 'public', dir: 'i', markdown: false, fromRoot: false };
    expect(applyImagePathSetting(pub, 'auto')).toBe(pub);
    expect(applyImagePathSetting(pub, 'markdown')).toEqual({ ...pub, markdown: true });
    expect(applyImagePathSetting({ kind: 'alias', prefix: '@/', markdown: false }, 'plain')).toEqual({ kind: 'relative', dotSlash: false, markdown: false });
    expect(applyImagePathSetting(null, 'relative')).toEqual({ kind: 'relative', dotSlash: true, markdown: false });
  });
});
