// The small fuzzy scorer of the command palette and the folder picker: letters of the query in
// order, rewarded for runs and word starts, punished a little for gaps and long names.

const BOUNDARY = new Set(['/', '\\', '.', '_', '-']);

/// The score of `query` against `name`, or null when the name does not hold the query's letters
/// in order. A blank query scores 0.
export function fuzzyScore(query: string, name: string): number | null {
  const q = query.toLowerCase().replace(/\s+/g, '');
  if (q === '') return 0;
  const n = name.toLowerCase();
  let score = 0;
  let from = 0;
  let prev = -2;
  for (const ch of q) {
    const p = n.indexOf(ch, from);
    if (p < 0) return null;
    if (p === prev + 1) score += 3;
    if (p === 0 || BOUNDARY.has(n[p - 1]) || /\s/.test(n[p - 1])) score += 2;
    score -= 0.1 * Math.min(p - from, 10);
    prev = p;
    from = p + 1;
  }
  return score - 0.01 * n.length;
}

/// The items that match, best first; equal scores keep their order. A blank query keeps all.
export function fuzzyFilter<T>(items: readonly T[], query: string, nameOf: (item: T) => string): T[] {
  if (query.trim() === '') return [...items];
  const scored: { item: T; score: number; at: number }[] = [];
  items.forEach((item, at) => {
    const score = fuzzyScore(query, nameOf(item));
    if (score !== null) scored.push({ item, score, at });
  });
  scored.sort((a, b) => b.score - a.score || a.at - b.at);
  return scored.map((s) => s.item);
}
