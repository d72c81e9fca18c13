import { expect, it } from 'vitest';
import { explain_fs_error } from './file-errors';

const gone = 'It is no longer there. It may have been moved or deleted outside Wexa.';
const denied = 'Permission was denied. The folder may be read-only or protected.';
const exists = 'Something with that name already exists here.';
const full = 'The disk is full.';
const refused = 'The file system refused.';

it.each<[unknown, string]>([
  ['Access is denied. (os error 5)', denied],
  [new Error('No such file or directory (os error 2)'), gone],
  ['Directory not empty (os error 39)', exists],
  ['(os error 39)', exists],
  ['(os error 28)', full],
  ['Permission denied (os error 13)', denied],
  ['File name too long (os error 36)', 'That name, or the path it makes, is too long.'],
  ['Device or resource busy (OS Error 16)', 'It is open in another program. Close it there and try again.'],
  ['(os error 999)', refused],
  ['', refused],
  [null, refused],
  [undefined, refused],
  ['weird failure at \\\\?\\C:\\x', 'weird failure at C:\\x'],
  ['  not a directory  ', 'not a directory'],
])('Linux: %j', (error, want) => {
  expect(explain_fs_error(error, true)).toBe(want);
});

it('reads the Windows table elsewhere', () => {
  expect(explain_fs_error('(os error 39)', false)).toBe(full);
  expect(explain_fs_error('(os error 123)', false)).toBe(
    'That name has characters Windows does not allow: \\ / : * ? " < > |',
  );
  expect(explain_fs_error('(os error 123)', true)).toBe(refused);
});
