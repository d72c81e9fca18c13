// The words of the status pill's count button, with the user's locale grouping (1,234).

export type Counts = { words: number; chars: number; selectedWords: number; selectedChars: number; goal: number };

const grouped = (n: number) => new Intl.NumberFormat().format(n);
const plural = (n: number, one: string, many: string) => `${grouped(n)} ${n === 1 ? one : many}`;

export function readingMinutes(words: number): number {
  return Math.max(1, Math.ceil(words / 230));
}

/// The button's text. The page's own count is always "words", also for 1.
export function countLabel(c: Counts): string {
  if (c.selectedChars > 0) return `${grouped(c.selectedWords)} of ${grouped(c.words)} words`;
  if (c.goal > 0) return `${grouped(c.words)} / ${grouped(c.goal)} words`;
  return `${grouped(c.words)} words`;
}

/// The button's tooltip and accessible label.
export function countTitle(c: Counts): string {
  if (c.selectedChars > 0)
    return `${plural(c.selectedWords, 'word', 'words')} and ${plural(c.selectedChars, 'character', 'characters')} selected, of ${grouped(c.words)} words.`;
  const chars = plural(c.chars, 'character', 'characters');
  const minutes = readingMinutes(c.words);
  const read = `about ${plural(minutes, 'minute', 'minutes')} to read`;
  if (c.goal > 0) {
    const reached = c.words >= c.goal ? ', goal reached' : '';
    return `${grouped(c.words)} of ${grouped(c.goal)} words${reached}, ${chars}, ${read}. Click to change the goal.`;
  }
  return `${grouped(c.words)} words, ${chars}, ${read}. Click to set a word goal for this page.`;
}
