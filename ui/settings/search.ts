// The Settings screen's search. A row is a setting row, a collection field or a collection check
// box, marked `data-row`; its scopes (the tab's section, a group, a collection card) are the
// nearest ancestors marked `data-scope` with their title in that attribute. Containers marked
// `data-search-box` are hidden when they hold no matching row.

/// The words of a search text: lower-cased, split at white space.
export function searchWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter((w) => w !== '');
}

export type RowText = {
  /// The row's visible text.
  text: string;
  /// The `title` and accessible-name attributes of the row and its descendants.
  titles: string[];
  /// The titles of the section, group and card the row sits in.
  scopes: string[];
};

/// Whether `word` (lower case) starts a word of `text`: at its start or after a character other
/// than a-z and 0-9.
export function startsAWord(text: string, word: string): boolean {
  const lower = text.toLowerCase();
  for (let at = lower.indexOf(word); at !== -1; at = lower.indexOf(word, at + 1)) {
    if (at === 0 || !/[a-z0-9]/.test(lower[at - 1])) return true;
  }
  return false;
}

export function rowMatches(words: readonly string[], row: RowText): boolean {
  if (words.length === 0) return true;
  const text = row.text.toLowerCase();
  const inRow = words.every((w) => text.includes(w) || row.titles.some((t) => startsAWord(t, w)));
  if (inRow) return true;
  return words.every((w) => row.scopes.some((s) => startsAWord(s, w)));
}

function rowText(row: HTMLElement): RowText {
  const titles: string[] = [];
  for (const el of [row, ...row.querySelectorAll<HTMLElement>('[title], [aria-label]')]) {
    const title = el.getAttribute('title');
    const label = el.getAttribute('aria-label');
    if (title) titles.push(title);
    if (label) titles.push(label);
  }
  const scopes: string[] = [];
  for (let el = row.parentElement?.closest<HTMLElement>('[data-scope]'); el; el = el.parentElement?.closest<HTMLElement>('[data-scope]')) {
    scopes.push(el.dataset.scope ?? '');
  }
  return { text: row.textContent ?? '', titles, scopes };
}

/// Shows only the matching rows under `root` and the containers that hold one; answers the number
/// of matching rows. An empty query shows everything.
export function applySearch(root: HTMLElement, query: string): number {
  const words = searchWords(query);
  let matched = 0;
  for (const row of root.querySelectorAll<HTMLElement>('[data-row]')) {
    const hit = rowMatches(words, rowText(row));
    row.hidden = !hit;
    if (hit) matched++;
  }
  // Innermost containers first, so an outer one sees its inner ones' answers.
  const boxes = [...root.querySelectorAll<HTMLElement>('[data-search-box]')].reverse();
  for (const box of boxes) {
    box.hidden = words.length > 0 && box.querySelector('[data-row]:not([hidden])') === null;
  }
  // Blurbs and lists that are not rows show only outside search mode.
  for (const extra of root.querySelectorAll<HTMLElement>('[data-search-extra]')) extra.hidden = words.length > 0;
  return matched;
}

/// Runs `pass` at most once per animation frame however often it is asked for.
export function frameCoalesced(pass: () => void): { request: () => void; cancel: () => void } {
  let frame: number | null = null;
  return {
    request() {
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        pass();
      });
    },
    cancel() {
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
    },
  };
}
