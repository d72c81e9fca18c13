import { describe, expect, it } from 'vitest';
import { addedStatus, dropInsertion, sortDropped } from './kinds';

describe('sortDropped', () => {
  it('sorts by extension in any case, keeping the drop order', () => {
    expect(sortDropped(['/a/B.MD', '/a/x.JPeG', '/a/doc.pdf', '/a/c.mdx', '/a/d.markdown', '/a/y.svg', '/a/noext', '/a/e.md.bak'])).toEqual({
      entries: ['/a/B.MD', '/a/c.mdx', '/a/d.markdown'],
      images: ['/a/x.JPeG', '/a/y.svg'],
      others: ['/a/doc.pdf', '/a/noext', '/a/e.md.bak'],
    });
  });
});

describe('addedStatus', () => {
  it.each([
    [1, 0, 'Image added'],
    [1, 1, 'Image added, shrunk to 1600 pixels wide'],
    [3, 0, '3 images added'],
    [3, 3, '3 images added, all shrunk to 1600 pixels wide'],
    [3, 2, '3 images added, 2 shrunk to 1600 pixels wide'],
  ])('%i added, %i shrunk', (added, shrunk, text) => expect(addedStatus(added, shrunk, 1600)).toBe(text));
});

describe('dropInsertion', () => {
  const fm = '---\ntitle: T\n---\nBody\n';
  it.each([
    ['in the body', fm, fm.indexOf('Body') + 2, { at: fm.indexOf('Body') + 2, insert: 'IMG' }],
    ['on the opening line', fm, 1, { at: fm.indexOf('Body'), insert: 'IMG\n\n' }],
    ['on a key', fm, 6, { at: fm.indexOf('Body'), insert: 'IMG\n\n' }],
    ['at the end of the closing line', fm, fm.indexOf('Body') - 1, { at: fm.indexOf('Body'), insert: 'IMG\n\n' }],
    ['on a block that ends the text', '---\na: 1\n---', 5, { at: 12, insert: '\nIMG\n' }],
    ['in a text without a block', 'Just text', 4, { at: 4, insert: 'IMG' }],
    ['on an unclosed block', '---\na: 1\n', 5, { at: 5, insert: 'IMG' }],
  ])('%s', (_name, text, pos, want) => expect(dropInsertion(text, pos, 'IMG')).toEqual(want));
});
