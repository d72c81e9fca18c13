import { expect, it } from 'vitest';
import { formatImageSize, parseImageSize } from './image-size';

it.each([
  ['300', '', { width: 300, height: null }],
  ['A cat|300x200', 'A cat', { width: 300, height: 200 }],
  ['A cat|300X200', 'A cat|300X200', null],
  ['a|b|120', 'a|b', { width: 120, height: null }],
  ['123456', '123456', null],
  ['  plain  ', 'plain', null],
])('parseImageSize(%j)', (label, text, size) => {
  expect(parseImageSize(label)).toEqual({ text, size });
});

it.each([
  [null, ''],
  [{ width: 300, height: null }, '|300'],
  [{ width: 300, height: 200 }, '|300x200'],
])('formatImageSize(%j)', (size, want) => {
  expect(formatImageSize(size)).toBe(want);
});
