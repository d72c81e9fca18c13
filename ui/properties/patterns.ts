// A schema's `pattern` is written for the site's validator, not for the browser, so it is tried
// under several flag sets; a pattern that compiles under none of them accepts everything, since a
// check the UI cannot run must never claim a build failure.

const FLAG_SETS = ['u', '', 'ui', 'i'];
const compiled = new Map<string, RegExp[]>();
const MAX_CACHED = 200;

function variants(pattern: string): RegExp[] {
  let list = compiled.get(pattern);
  if (list) return list;
  list = [];
  for (const flags of FLAG_SETS) {
    try {
      list.push(new RegExp(pattern, flags));
    } catch {
      // this flag set does not compile it; the next may
    }
  }
  if (compiled.size >= MAX_CACHED) compiled.clear();
  compiled.set(pattern, list);
  return list;
}

/// Whether a text matches a schema pattern under any flag set that compiles it.
export function patternAccepts(pattern: string, text: string): boolean {
  const list = variants(pattern);
  return list.length === 0 || list.some((re) => re.test(text));
}
