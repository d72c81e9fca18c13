import { describe, expect, it } from 'vitest';
import { isSameNote, resolveLinkTarget, splitAnchor } from './links';

const root = '/v';
const index = ['blog/other.md', 'other.md', 'about/index.md', 'Notes/A.md', 'notes/a.md', '%E0%A4x.md'].map((relPath) => ({
  relPath,
  path: `${root}/${relPath}`,
}));

describe('resolveLinkTarget from blog/post.md', () => {
  it.each([
    ['other', 'blog/other.md'],
    ['/other', 'other.md'],
    ['../other.md', 'other.md'],
    ['../../../other.md', 'other.md'],
    ['about', 'about/index.md'],
    ['x/other', 'blog/other.md'],
    ['other.md#x?y', 'blog/other.md'],
    ['other?y#x', 'blog/other.md'],
    ['  other  ', 'blog/other.md'],
    ['Notes/A.md', 'Notes/A.md'],
    ['notes/a.md', 'notes/a.md'],
    ['NOTES/a.MD', 'Notes/A.md'],
    ['/about/', 'about/index.md'],
    ['%E0%A4x', '%E0%A4x.md'],
    ['nowhere', null],
    ['', null],
    ['#h', null],
  ])('%j → %j', (target, want) => expect(resolveLinkTarget('/v/blog/post.md', target, index, root)).toBe(want && `${root}/${want}`));

  it('a root-only link does not fall back to the note folder', () => {
    const only = [{ relPath: 'blog/solo.md', path: '/v/blog/solo.md' }];
    expect(resolveLinkTarget('/v/blog/post.md', 'solo', only, root)).toBe('/v/blog/solo.md');
    // By name it is still found: the last resort looks at every note.
    expect(resolveLinkTarget('/v/blog/post.md', '/solo', only, root)).toBe('/v/blog/solo.md');
  });

  it('a note outside the root resolves from the root; a folder of a similar name is not the root', () => {
    expect(resolveLinkTarget('/v2/x/post.md', 'other', index, root)).toBe('/v/other.md');
  });
});

describe('splitAnchor and isSameNote', () => {
  it.each([
    ['#Intro%20x', { path: '', anchor: 'Intro x' }],
    ['a#%E0', { path: 'a', anchor: '%E0' }],
    ['a', { path: 'a', anchor: '' }],
    ['a#b#c', { path: 'a', anchor: 'b#c' }],
  ])('splitAnchor(%j)', (address, want) => expect(splitAnchor(address)).toEqual(want));

  it.each([
    ['./post', true],
    ['/blog/post.md', true],
    ['post.MD', true],
    ['blog/post', true],
    ['Post', false],
    ['ost', false],
    ['', false],
  ])('isSameNote(/v/blog/post.md, %j) is %s', (link, want) => expect(isSameNote('/v/blog/post.md', link)).toBe(want));
});
