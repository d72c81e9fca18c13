// The rule every new or renamed file and folder name meets. It keeps to names that every system
// the site may be checked out on accepts, so a folder made here never breaks a clone elsewhere.

const BAD_CHAR_LIST = '\\ / : * ? " < > |';
// Control characters are refused as well as the nine printable ones.
const BAD = /[\\/:*?"<>|\x00-\x1f\x7f]/;
// Device names, with any extension and in any case.
const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;

/// The problem with `name` as one sentence, or null when it is usable. The name is tested as
/// given: callers trim what the user typed, and a name that still ends in a space is refused.
export function checkItemName(name: string): string | null {
  if (name.trim() === '') return 'A name cannot be empty.';
  if (name === '.' || name === '..') return `"${name}" is not a usable name.`;
  if (BAD.test(name)) return `A name cannot contain any of these characters: ${BAD_CHAR_LIST}`;
  const stem = name.split('.')[0];
  if (RESERVED.test(stem)) return `"${name}" is reserved by Windows. Try another name.`;
  if (/[. ]$/.test(name)) return 'A name cannot end with a dot or a space.';
  return null;
}
