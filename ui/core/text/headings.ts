// The headings of a note as the site sees them (plain text and anchor each), and the plain text
// of inline Markdown. Heading jumps, link completion, the outline and link checks share them.

export type Heading = {
  level: number;
  /// The heading as plain text, images by their alt text.
  text: string;
  /// The heading's source text, closing "#" run removed.
  raw: string;
  /// The slug, unique within the note.
  anchor: string;
  /// Offset of the heading's line.
  from: number;
};

const NAMED: Record<string, string> = {
  amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', shy: '\u00ad', ndash: '–', mdash: '—',
  hellip: '…', lsquo: '‘', rsquo: '’', ldquo: '“', rdquo: '”', laquo: '«', raquo: '»', copy: '©', reg: '®',
  trade: '™', middot: '·', times: '×',
};

function decodeNamed(name: string, whole: string): string {
  if (name in NAMED) return NAMED[name];
  if (typeof document === 'undefined') return whole;
  const t = document.createElement('textarea');
  t.innerHTML = whole;
  return t.value;
}

function decodeReferences(text: string): string {
  return text.replace(/&(?:#(\d{1,7})|#[xX]([0-9a-fA-F]{1,6})|([A-Za-z][A-Za-z0-9]*));/g, (whole, dec, hex, name) => {
    if (name) return decodeNamed(name, whole);
    const code = dec ? parseInt(dec, 10) : parseInt(hex, 16);
    return code >= 1 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

const CODE_SPAN = /(`+)([\s\S]*?[^`])\1(?!`)|(`+)\3(?!`)/g;
const ESCAPE = /\\([!-/:-@[-`{-~])/g;
const IMAGE = /!\[([^\]]*)\]\((?:[^()]|\([^()]*\))*\)/g;
const WIKI = /\[\[([^[\]|]+)(?:\|([^[\]]*))?\]\]/g;
const LINK = /\[([^\]]*)\](?:\((?:[^()]|\([^()]*\))*\)|\[[^\]]*\])/g;
const AUTOLINK = /<((?:https?:\/\/|mailto:)[^<>\s]*)>/gi;
const TAG = /<\/?[A-Za-z][^<>]*>/g;
const EMPHASIS: RegExp[] = [
  /\*\*(?!\s)([^*]+?)(?<!\s)\*\*/g,
  /__(?!\s)([^_]+?)(?<!\s)__/g,
  /~~(?!\s)([^~]+?)(?<!\s)~~/g,
  /==(?!\s)([^=]+?)(?<!\s)==/g,
  /\*(?!\s)([^*]+?)(?<!\s)\*/g,
  /(?<![\p{L}\p{N}_])_(?!\s)([^_]+?)(?<!\s)_(?![\p{L}\p{N}_])/gu,
];

/// Inline Markdown as plain text: code spans kept as text, escapes resolved, images as their alt
/// text ("alt") or dropped ("drop"), links and wiki links as their text, tags dropped, character
/// references decoded, emphasis marks removed.
export function plainText(text: string, images: 'alt' | 'drop' = 'alt'): string {
  const aside: string[] = [];
  const keep = (s: string) => `\u0000${aside.push(s) - 1}\u0000`;
  let out = text.replace(CODE_SPAN, (whole, _run, content?: string) => {
    if (content === undefined) return whole;
    return keep(content.length >= 2 && content.startsWith(' ') && content.endsWith(' ') ? content.slice(1, -1) : content);
  });
  out = out.replace(ESCAPE, (_w, ch: string) => keep(ch));
  out = out.replace(IMAGE, (_w, alt: string) => (images === 'alt' ? alt : ''));
  out = out.replace(WIKI, (_w, target: string, label?: string) => label ?? target);
  out = out.replace(LINK, (_w, t: string) => t);
  out = out.replace(AUTOLINK, (_w, address: string) => address);
  out = out.replace(TAG, '');
  out = decodeReferences(out);
  for (let before = ''; before !== out; ) {
    before = out;
    for (const re of EMPHASIS) out = out.replace(re, '$1');
  }
  return out.replace(/\u0000(\d+)\u0000/g, (_w, i: string) => aside[Number(i)]);
}

/// `plainText` with white space collapsed and trimmed.
export function plainInlineText(text: string): string {
  return plainText(text, 'alt').replace(/\s+/g, ' ').trim();
}

/// The anchor of a heading text: lower-cased, only letters, marks, numbers, connector
/// punctuation, spaces and hyphens kept, spaces made "-".
export function headingSlug(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^\p{L}\p{M}\p{N}\p{Pc} -]/gu, '')
    .replace(/ /g, '-');
}

const HEADING_LINE = /^ {0,3}(#{1,6})[ \t]+(.*)$/;
const FENCE = /^\s*(?:```|~~~)/;

/// The ATX headings of a note outside its front matter and fenced code, in order.
export function headingList(text: string): Heading[] {
  const lines = text.split('\n');
  const out: Heading[] = [];
  const used = new Set<string>();
  let i = 0;
  let offset = 0;
  if (lines.length > 0 && lines[0].trimEnd() === '---') {
    for (let j = 1; j < lines.length; j++)
      if (/^(?:---|\.\.\.)\s*$/.test(lines[j])) {
        for (let k = 0; k <= j; k++) offset += lines[k].length + 1;
        i = j + 1;
        break;
      }
  }
  let inCode = false;
  for (; i < lines.length; offset += lines[i].length + 1, i++) {
    const line = lines[i];
    if (FENCE.test(line)) {
      inCode = !inCode;
      continue;
    }
    if (inCode) continue;
    const m = HEADING_LINE.exec(line);
    if (!m) continue;
    const raw = m[2].replace(/(?:^|[ \t]+)#+[ \t]*$/, '').trim();
    const plain = plainInlineText(raw);
    if (plain === '') continue;
    let anchor = headingSlug(plainText(raw, 'drop').trim());
    if (used.has(anchor)) {
      let k = 1;
      while (used.has(`${anchor}-${k}`)) k++;
      anchor = `${anchor}-${k}`;
    }
    used.add(anchor);
    out.push({ level: m[1].length, text: plain, raw, anchor, from: offset });
  }
  return out;
}
