// The rule every new or renamed file and folder name meets. It keeps to names that every system
// the site may be checked out on accepts, so a folder made here never breaks a clone elsewhere.

const BAD_CHAR_LIST = '\\ / : * ? " < > |';
// Control characters are refused as well as the nine printable ones.
const BAD = /[\\/:*?"<>|\x00-\x1f\x7f]/;
// Device names, with any extension and in any case.
const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;

/// The problem with `name` as one sentence, or null when it is usable. The tests run on the
/// trimmed name, but a name typed with a space or a dot at its end is refused rather than quietly
/// shortened, so callers hand over what the user typed.
export function checkItemName(typed: string): string | null {
  const name = typed.trim();
  if (name === '') return 'A name cannot be empty.';
  if (name === '.' || name === '..') return `"${name}" is not a usable name.`;
  if (BAD.test(name)) return `A name cannot contain any of these characters: ${BAD_CHAR_LIST}`;
  const stem = name.split('.')[0];
  if (RESERVED.test(stem)) return `"${name}" is reserved by Windows. Try another name.`;
  if (/[. ]$/.test(typed)) return 'A name cannot end with a dot or a space.';
  return null;
}
