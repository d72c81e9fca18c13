import { splitNoteFrontmatter } from './frontmatter-split';

// Markup that carries no words, removed in this order; each match leaves a space (or "] " for a
// link address, "[" for an image opener) so the words on both sides stay apart.
const importExportLines = /^(?:import|export)\b.*$/gm;
// A fence opens at a line's start (after at most three spaces); a backtick fence's info string
// holds no backtick, so "```x```" there is inline code.
const fenceOpen = /^ {0,3}(`{3,}(?=[^`]*$)|~{3,})/;
const fenceClose = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const linkDestinations = /\]\(\S*?(?:\s+"[^"]*")?\)/g;
const htmlTags = /<[^>\n]*>/g;
const markChars = /[#>*`[\]()|=~]/g;
const dashRuns = /[-_]+/g;
const wordChar = /[\p{L}\p{N}]/u;
const cjk = /[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]/g;

/// The fence a line leaves open (its opening run), or null outside fences.
export type OpenFence = string | null;

/// The lines with each fenced block replaced by one line of one space, from a place where
/// `open` is the open fence, and the fence left open after them. A fence closes only with a run
/// of its own character at least as long as the opening one, at a line's start; an unclosed
/// fence hides the rest of the note, as the site's renderer treats it as code.
export function withoutFences(lines: readonly string[], open: OpenFence): { kept: string[]; open: OpenFence } {
  const kept: string[] = [];
  for (const line of lines) {
    if (open === null) {
      const m = fenceOpen.exec(line);
      if (m) {
        open = m[1];
        kept.push(' ');
      } else kept.push(line);
    } else {
      const m = fenceClose.exec(line);
      if (m && m[1][0] === open[0] && m[1].length >= open.length) open = null;
    }
  }
  return { kept, open };
}

/// Each line without its import or export statement (a line of one space for it).
export const withoutImportLines = (lines: readonly string[]) => lines.map((l) => l.replace(importExportLines, ' '));

// The markup left once fences are gone.
function stripInline(text: string): string {
  return text
    .replace(linkDestinations, '] ')
    .replaceAll('![', '[')
    .replace(htmlTags, ' ')
    .replace(markChars, ' ')
    .replace(dashRuns, (run, at: number, s: string) =>
      // "well-known" and snake_case stay one word; a lone "-" list mark or "---" rule goes.
      wordChar.test(s.charAt(at - 1)) && wordChar.test(s.charAt(at + run.length)) ? run : ' ',
    );
}

/// The number of words of lines whose fenced blocks are gone (see `withoutFences`).
export function countFenceFreeWords(text: string): number {
  const stripped = stripInline(text);
  const cjkCount = stripped.match(cjk)?.length ?? 0;
  const runs = stripped.replace(cjk, ' ').match(/\S+/g)?.length ?? 0;
  return cjkCount + runs;
}

// Only a link's address with a title can run past a line's end: its title may hold line breaks.
// An address ends at its first ")" unless a title comes before it, so only one with no ")" yet,
// then nothing but white space or a title not yet closed, may go on.
const openLinkAddress = /\]\([^\s)]*(?:\s*|\s+"[^"]*)$/;

/// Whether text without fences may end inside a link's address that goes on past it, so that
/// its words can only be counted with the text after it.
export const endsInLinkAddress = (text: string) => openLinkAddress.test(text);

/// The number of words of a Markdown text; each CJK character counts as one word.
export function countWords(markdown: string): number {
  return countFenceFreeWords(withoutFences(withoutImportLines(markdown.split('\n')), null).kept.join('\n'));
}

/// Words of a note's body (front matter excluded).
export function noteWordCount(text: string): number {
  return countWords(splitNoteFrontmatter(text).body);
}

/// Characters (UTF-16 code units) of a note's body (front matter excluded).
export function noteCharCount(text: string): number {
  return splitNoteFrontmatter(text).body.length;
}
