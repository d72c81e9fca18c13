// What the dev server logged about the page it last failed to build: the lines from its last
// error report, without the stack trace that follows, for the preview to show beside its own
// words.

const ERROR_LINE = /\[ERROR\]|\berror\b/i;
const STACK_START = /^\s*(Stack trace:|at\s)/;
const MOST_LINES = 12;

/// The last error report in `log` (oldest line first), cut before its stack trace and to at most
/// a dozen lines; empty when the log holds no error.
export function brokenPageLines(log: readonly string[]): string[] {
  let start = -1;
  for (let i = log.length - 1; i >= 0; i--) {
    if (ERROR_LINE.test(log[i])) {
      start = i;
      break;
    }
  }
  if (start < 0) return [];
  const out: string[] = [];
  for (const line of log.slice(start)) {
    if (out.length > 0 && STACK_START.test(line)) break;
    if (out.length === MOST_LINES) break;
    out.push(line);
  }
  return out;
}
