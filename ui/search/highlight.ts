// The words of a search query worth marking in a snippet: every plain term, not negated terms,
// not the values of `path:` and `file:` filters and not the `OR` between alternatives.

const TOKEN = /(-?)((?:path|file):)?(?:"([^"]*)"?|(\S+))/giy;

/// The lower-cased terms of a query, in query order.
export function queryTerms(query: string): string[] {
  const terms: string[] = [];
  let at = 0;
  while (at < query.length) {
    const space = /\s+/y;
    space.lastIndex = at;
    if (space.test(query)) {
      at = space.lastIndex;
      continue;
    }
    TOKEN.lastIndex = at;
    const m = TOKEN.exec(query);
    if (!m || TOKEN.lastIndex === at) break;
    at = TOKEN.lastIndex;
    const text = (m[3] ?? m[4] ?? '').trim();
    if (m[1] || m[2] || text === '' || text === 'OR') continue;
    terms.push(text.toLowerCase());
  }
  return terms;
}

export type SnippetPart = { text: string; marked: boolean };

/// The snippet cut into plain and marked parts: at each step the earliest occurrence of any term,
/// the longer term where two start at one place.
export function highlightParts(snippet: string, terms: readonly string[]): SnippetPart[] {
  const useful = terms.filter((t) => t !== '');
  if (useful.length === 0) return [{ text: snippet, marked: false }];
  const lower = snippet.toLowerCase();
  const parts: SnippetPart[] = [];
  let pos = 0;
  while (pos < lower.length) {
    let best = -1;
    let length = 0;
    for (const t of useful) {
      const i = lower.indexOf(t, pos);
      if (i < 0) continue;
      if (best < 0 || i < best || (i === best && t.length > length)) {
        best = i;
        length = t.length;
      }
    }
    if (best < 0) break;
    if (best > pos) parts.push({ text: snippet.slice(pos, best), marked: false });
    parts.push({ text: snippet.slice(best, best + length), marked: true });
    pos = best + length;
  }
  if (pos < snippet.length) parts.push({ text: snippet.slice(pos), marked: false });
  return parts;
}
