// A schema's `pattern` is written for the site's validator (JavaScript's regular expressions),
// not for the browser's main thread, and is tried on every keystroke of its field. So it is only
// compiled by JavaScript, to learn which flag sets the validator could use, and it is matched by
// a linear-time engine: no pattern of a cloned site, a catastrophic one included, can freeze the
// window. It is tried with and without letter case. A pattern that compiles under no flag set,
// or that the linear engine cannot run (back-references, look-arounds), accepts everything,
// since a check the UI cannot run must never claim a build failure.
import { RE2JS } from 're2js';

const FLAG_SETS: [string, number][] = [
  ['u', 0],
  ['', 0],
  ['ui', RE2JS.CASE_INSENSITIVE],
  ['i', RE2JS.CASE_INSENSITIVE],
];
const compiled = new Map<string, RE2JS[]>();
const MAX_CACHED = 200;

function variants(pattern: string): RE2JS[] {
  let list = compiled.get(pattern);
  if (list) return list;
  const linear = new Map<number, RE2JS>();
  let unusable = false;
  for (const [jsFlags, flags] of FLAG_SETS) {
    try {
      // Compiling costs no matching: it only says whether the validator could read it so.
      new RegExp(pattern, jsFlags);
    } catch {
      continue;
    }
    if (linear.has(flags)) continue;
    try {
      linear.set(flags, RE2JS.compile(pattern, flags));
    } catch {
      unusable = true;
    }
  }
  list = unusable ? [] : [...linear.values()];
  if (compiled.size >= MAX_CACHED) compiled.clear();
  compiled.set(pattern, list);
  return list;
}

/// Whether a text matches a schema pattern anywhere, under any flag set that compiles it.
export function patternAccepts(pattern: string, text: string): boolean {
  const list = variants(pattern);
  return list.length === 0 || list.some((re) => re.test(text));
}
