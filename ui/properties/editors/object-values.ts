// How the object editors turn typed text back into values: a member keeps the kind it had where
// the text allows, a list of scalars is edited as comma-separated text, anything else as JSON.

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

export const NESTED_AS_JSON_DEPTH = 6;

/// A plain number: an integer or decimal without superfluous zeros.
const PLAIN_NUMBER = /^-?(?:0|[1-9]\d*)(?:\.\d*[1-9])?$/;

/// The value of a member's typed text, by the kind of its old value.
export function memberValue(text: string, old: unknown): unknown {
  if (typeof old === 'string') return text;
  if (text === '') return '';
  const t = text.trim();
  if (typeof old === 'number' && t !== '' && Number.isFinite(Number(t))) return Number(t);
  if (t === 'true') return true;
  if (t === 'false') return false;
  if (t === 'null') return null;
  if (PLAIN_NUMBER.test(t)) return Number(t);
  if (t.startsWith('{') || t.startsWith('[')) {
    try {
      return JSON.parse(t);
    } catch {
      return text;
    }
  }
  return text;
}

/// A list of scalars shown as one line.
export const listText = (list: readonly unknown[]) => list.map((v) => (v === null ? '' : String(v))).join(', ');

/// Comma-separated text back into a list: as text when the old list held any text, as numbers
/// when it held only numbers, otherwise each part by `memberValue`; empty parts dropped.
export function listValue(text: string, old: readonly unknown[]): unknown[] {
  const anyText = old.some((v) => typeof v === 'string');
  const allNumbers = old.length > 0 && old.every((v) => typeof v === 'number');
  return text
    .split(',')
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .map((p) => (anyText ? p : allNumbers && Number.isFinite(Number(p)) ? Number(p) : memberValue(p, undefined)));
}

export const isScalarList = (v: unknown): v is unknown[] => Array.isArray(v) && v.every((x) => x === null || typeof x !== 'object');

/// The text of one item of a list of objects.
export const itemText = (item: unknown) => (typeof item === 'string' ? item : JSON.stringify(item));

/// An item's edited text back into a value.
export function itemValue(text: string, old: unknown): unknown {
  if (text.trim() === '') return null;
  const t = text.trim();
  if (typeof old === 'string' && !t.startsWith('[') && !t.startsWith('{')) return text;
  try {
    return JSON.parse(t);
  } catch {
    return text;
  }
}

/// A JSON line's text back into a value; undefined when it is not valid JSON (the old value stays).
export function jsonValue(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export { isObject };
