/// A note's front matter (the lines between the fences, without line endings) and its body.
export type NoteSplit = { frontmatter: string[] | null; body: string };

/// Splits a note into front matter and body. Front matter exists only when the text starts with
/// a line "---" (LF or CR LF) and a later line starts with "---"; the body is the text after the
/// line holding that closing "---". Otherwise the whole text is the body.
export function splitNoteFrontmatter(text: string): NoteSplit {
  const open = text.startsWith('---\n') ? 4 : text.startsWith('---\r\n') ? 5 : -1;
  if (open < 0) return { frontmatter: null, body: text };
  const lines: string[] = [];
  let start = open;
  while (start <= text.length) {
    const lf = text.indexOf('\n', start);
    const end = lf < 0 ? text.length : lf;
    const line = text.slice(start, end);
    if (line.startsWith('---')) return { frontmatter: lines, body: lf < 0 ? '' : text.slice(lf + 1) };
    if (lf < 0) break;
    lines.push(line.endsWith('\r') ? line.slice(0, -1) : line);
    start = lf + 1;
  }
  return { frontmatter: null, body: text };
}
