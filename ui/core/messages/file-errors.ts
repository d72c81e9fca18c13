import { isLinux } from './platform';

// Operating-system errors reach the UI as "<system text> (os error N)"; the user sees one of a
// few plain sentences instead.

const BAD_NAME_CHARS = '\\ / : * ? " < > |';

type Category = { windows: number[]; unix: number[]; pattern: RegExp; sentence: string };

const categories: Category[] = [
  {
    windows: [2, 3],
    unix: [2],
    pattern: /cannot find the (?:file|path)|no such file/i,
    sentence: 'It is no longer there. It may have been moved or deleted outside Wexa.',
  },
  {
    windows: [5],
    unix: [1, 13, 30],
    pattern: /access is denied|permission denied/i,
    sentence: 'Permission was denied. The folder may be read-only or protected.',
  },
  {
    windows: [32, 33],
    unix: [16, 26],
    pattern: /being used by another process/i,
    sentence: 'It is open in another program. Close it there and try again.',
  },
  // Unix 39 is a folder that is not empty; Windows 39 is a full disk (below).
  { windows: [80, 183], unix: [17, 39], pattern: /already exists/i, sentence: 'Something with that name already exists here.' },
  {
    windows: [123],
    unix: [],
    pattern: /syntax is incorrect/i,
    sentence: `That name has characters Windows does not allow: ${BAD_NAME_CHARS}`,
  },
  {
    windows: [206],
    unix: [36],
    pattern: /name (?:or extension )?is too long|name too long/i,
    sentence: 'That name, or the path it makes, is too long.',
  },
  { windows: [112, 39], unix: [28, 122], pattern: /not enough space|no space left/i, sentence: 'The disk is full.' },
];

/// One sentence for the user about a failed file operation; any value is accepted. A text that is
/// no known file error and carries no system code is shown as it is.
export function explain_fs_error(error: unknown, unix: boolean = isLinux): string {
  const raw = error instanceof Error ? error.message : error == null ? '' : String(error);
  const text = raw.trim();
  const m = /os error (\d+)/i.exec(text);
  const code = m ? Number(m[1]) : null;
  for (const c of categories) {
    const codes = unix ? c.unix : c.windows;
    if ((code !== null && codes.includes(code)) || c.pattern.test(text)) return c.sentence;
  }
  if (text === '' || code !== null) return 'The file system refused.';
  return text.replaceAll('\\\\?\\', '');
}
