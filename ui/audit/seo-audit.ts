// The search-engine and readability audit of one entry: fourteen weighted checks, each with one
// sentence for the user, folded into a score from 40 to 100. Pure and synchronous: the callers
// read the note, the settings and the link index and hand the facts in.
//
// Lengths are UTF-16 code units, the unit of the UI's strings. Every pattern here stops at a line
// end or at the next opening bracket of its kind, so that a long line of unclosed "[](", "<" or
// backticks costs linear time rather than a scan to the end from every start.

import { plainInlineText } from '../core/text/headings';
import { parseImageSize } from '../core/text/image-size';
import { frontmatterValue } from '../core/project/entries';

export type SeoThresholds = {
  titleMin: number;
  titleMax: number;
  descMin: number;
  descMax: number;
  minWords: number;
  densityMin: number;
  densityMax: number;
  gradeWarnAbove: number;
  imageNameMin: number;
  imageNameMax: number;
};

export const DEFAULT_SEO_THRESHOLDS: Readonly<SeoThresholds> = Object.freeze({
  titleMin: 30,
  titleMax: 60,
  descMin: 120,
  descMax: 160,
  minWords: 300,
  densityMin: 1,
  densityMax: 2,
  gradeWarnAbove: 12,
  imageNameMin: 5,
  imageNameMax: 50,
});

export type SeoAuditInput = {
  body: string;
  frontmatter: Record<string, unknown>;
  slug: string;
  titleField: string;
  descriptionField: string;
  keywordField?: string;
  thresholds?: SeoThresholds;
  /// Unresolved internal links leaving this entry; absent while the link index is unknown.
  brokenInternalLinks?: number;
  /// The title as the site prints it (page-title template applied).
  composedTitle?: string;
};

export type SeoStatus = 'pass' | 'warn' | 'fail' | 'na';
export type SeoCheck = { id: string; label: string; status: SeoStatus; detail: string; weight: number };
export type SeoMapping = { titleField: string; descriptionField: string; keywordField: string; slug: string };

export type SeoAudit = {
  score: number;
  checks: SeoCheck[];
  mapping: SeoMapping;
  /// The title the title check measured; empty without a title.
  composedTitle: string;
  /// Distinct http(s) addresses of the body, first appearance first.
  externalLinks: string[];
};

export type TitleParts = { template?: string; prefix?: string; suffix?: string };

// ---- field values and titles ----

/// A front-matter value as text: a text trimmed and freed of one pair of surrounding quotes, a
/// number as its decimal text, anything else empty.
export function fieldText(fm: Record<string, unknown> | null | undefined, field: string): string {
  if (!field) return '';
  const v = frontmatterValue(fm, field);
  if (typeof v === 'number') return Number.isFinite(v) ? String(v) : '';
  if (typeof v !== 'string') return '';
  let t = v.trim();
  if (t.length >= 2 && ((t.startsWith('"') && t.endsWith('"')) || (t.startsWith("'") && t.endsWith("'")))) t = t.slice(1, -1).trim();
  return t;
}

/// The title as the site composes it: every "%s" of a template replaced, else prefix + title +
/// suffix; a blank title composes to "".
export function composeTitle(title: string, parts: TitleParts | null | undefined): string {
  const t = title.trim();
  if (t === '') return '';
  const template = parts?.template ?? '';
  if (template.includes('%s')) return template.split('%s').join(t);
  const prefix = parts?.prefix ?? '';
  const suffix = parts?.suffix ?? '';
  if (prefix !== '' || suffix !== '') return prefix + t + suffix;
  return t;
}

// ---- text shapes ----

/// Replaces every `from`…`to` stretch (shortest, across lines) with one space.
function blankPairs(text: string, mark: string): string {
  let out = '';
  let at = 0;
  for (;;) {
    const open = text.indexOf(mark, at);
    if (open < 0) break;
    const close = text.indexOf(mark, open + mark.length);
    if (close < 0) break;
    out += text.slice(at, open) + ' ';
    at = close + mark.length;
  }
  return at === 0 ? text : out + text.slice(at);
}

const INLINE_CODE = /`[^`\n]*`/g;

/// The text with fenced stretches and inline code spans each replaced by one space.
export function stripCode(text: string): string {
  return blankPairs(blankPairs(text, '```'), '~~~').replace(INLINE_CODE, ' ');
}

export type BodyHeading = { level: number; text: string };

const BODY_HEADING = /^(#{1,6})\s+(.+)$/;

/// The ATX headings of a body (column one only), outside fences, as plain text.
export function bodyHeadings(body: string): BodyHeading[] {
  const out: BodyHeading[] = [];
  let fenced = false;
  for (const line of body.split('\n')) {
    if (line.startsWith('```') || line.startsWith('~~~')) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    const m = BODY_HEADING.exec(line);
    if (!m) continue;
    out.push({ level: m[1].length, text: plainInlineText(m[2].replace(/[\s#]+$/, '')) });
  }
  return out;
}

const MDX_IMPORT = /^import\s(?:.*\sfrom\s*)?(["'])[^"'\n]*\1\s*;?\s*$/;
const MDX_EXPORT = /^export\s+(?:const|let|var|function|default|async|class)\b/;
const NOT_PARAGRAPH = /^(?:#{1,6}\s|!\[|\[!|>|---|\||<)/;

/// The first block of prose: code, MDX imports and exports, headings, images, callouts, quotes,
/// rules, tables and HTML left out.
export function firstParagraph(body: string): string {
  const lines = stripCode(body)
    .split('\n')
    .map((l) => (MDX_IMPORT.test(l) || MDX_EXPORT.test(l) ? '' : l));
  for (const block of lines.join('\n').split(/\n[^\S\n]*\n/)) {
    const t = block.trim();
    if (t !== '' && !NOT_PARAGRAPH.test(t)) return t;
  }
  return '';
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/// True when the text holds the keyword, or every word of it as a whole word; case ignored.
export function keywordMatches(text: string, keyword: string): boolean {
  const kw = keyword.trim();
  if (kw === '') return false;
  if (text.toLowerCase().includes(kw.toLowerCase())) return true;
  return kw
    .split(/\s+/)
    .every((w) => new RegExp(`(?<![A-Za-z0-9_])${escapeRegExp(w)}(?![A-Za-z0-9_])`, 'i').test(text));
}

const APOSTROPHES = /['\u2018\u2019\u201a\u201b]/g;

export function keywordSlug(keyword: string): string {
  return keyword
    .toLowerCase()
    .replace(APOSTROPHES, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');
}

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const PLAIN_WORD = /^[a-z0-9]+$/;

/// A token as the density check compares it: apostrophes gone, lower case, emphasis marks and
/// surrounding punctuation trimmed.
export function normalizeWord(word: string): string {
  // Most tokens of prose are plain lower-case words: nothing to trim.
  if (PLAIN_WORD.test(word)) return word;
  let w = word.replace(APOSTROPHES, '').toLowerCase();
  w = w.replace(/^\*+/, '').replace(/\*+$/, '');
  w = w.replace(/^_{1,2}/, '').replace(/_{1,2}$/, '');
  // By hand: an end-anchored pattern would rescan a long run of marks from every start.
  const chars = Array.from(w);
  let start = 0;
  let end = chars.length;
  while (start < end && !LETTER_OR_DIGIT.test(chars[start])) start++;
  while (end > start && !LETTER_OR_DIGIT.test(chars[end - 1])) end--;
  return start === 0 && end === chars.length ? w : chars.slice(start, end).join('');
}

const words = (text: string) => text.split(/\s+/).filter((w) => w !== '');

// ---- images ----

export type FoundImage = { path: string; alt: string; external: boolean };

const MD_IMAGE = /!\[([^[\]\n]*)\]\(([^()\n]*)\)/g;
const WIKI_EMBED = /!\[\[([^\]\n]*)\]\]/g;
const IMG_TAG = /<img\b[^<>]*>/gi;
const ALT_ATTR = /(?<![\w-])alt\s*=\s*(?:"([^"]*)"|'([^']*)'|\{([^{}]*)\})/i;
const SRC_ATTR = /(?<![\w-])src\s*=\s*(?:"([^"]*)"|'([^']*)')/i;
const IMAGE_TARGET = /\.(?:png|jpe?g|gif|webp|svg|avif|bmp)$/i;
const isExternal = (path: string) => /^(?:https?:)?\/\//i.test(path);

/// The images of a body: Markdown images, wiki embeds of image files, then HTML image tags.
export function findImages(body: string): FoundImage[] {
  const text = stripCode(body);
  const out: FoundImage[] = [];
  for (const m of text.matchAll(MD_IMAGE)) {
    const path = m[2].split(/\s+"/)[0].trim();
    out.push({ path, alt: parseImageSize(m[1]).text, external: isExternal(path) });
  }
  for (const m of text.matchAll(WIKI_EMBED)) {
    const inner = parseImageSize(m[1]).text;
    const bar = inner.indexOf('|');
    const target = (bar < 0 ? inner : inner.slice(0, bar)).trim();
    if (!IMAGE_TARGET.test(target)) continue;
    out.push({ path: target, alt: bar < 0 ? '' : inner.slice(bar + 1).trim(), external: false });
  }
  for (const m of text.matchAll(IMG_TAG)) {
    const a = ALT_ATTR.exec(m[0]);
    const s = SRC_ATTR.exec(m[0]);
    const path = s ? (s[1] ?? s[2]) : '';
    out.push({ path, alt: (a ? (a[1] ?? a[2] ?? a[3]) : '').trim(), external: isExternal(path) });
  }
  return out;
}

/// A file name that says nothing about the picture: camera and screenshot names, "pasted",
/// "untitled", bare "image-2", hashes, names with spaces.
export function isMessyImageName(name: string): boolean {
  const n = name.toLowerCase();
  return (
    n.includes(' ') ||
    n.includes('%20') ||
    n.startsWith('img_') ||
    /^(?:image|photo)(?:[-_ ]?\d+)?\.[^.]+$/.test(n) ||
    n.includes('pasted') ||
    n.includes('untitled') ||
    /^screenshot[\s\d_-]*\.(?:png|jpe?g|gif|webp)$/.test(n) ||
    n.startsWith('screenshot') ||
    n.startsWith('screen shot') ||
    /^[0-9a-f]{8,}(?:[._-]|$)/.test(n) ||
    /^[0-9a-f]{20,}\./.test(n)
  );
}

function decodedName(path: string): string {
  const segment = path.slice(path.lastIndexOf('/') + 1);
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

// ---- links ----

const MD_LINK = /!?\[[^[\]\n]*\]\([^()\n]*\)/g;
const AUTOLINK_BLANK = /<https?:\/\/[^<>\n]*>/g;
const REFERENCE_DEFINITION = /^[ \t]{0,3}\[[^\]\n]*\]:[ \t]*\S.*$/gm;
const URL_ATTRIBUTE = /(?<![\w-])(?:href|src)\s*=\s*(?:"[^"\n]*"|'[^'\n]*')/gi;
const BARE_URL = /https?:\/\/[^\s)\]>]*/g;

/// Snapshot links of public web archives: a bare archive link is a citation, not a lazy link.
const ARCHIVE_SNAPSHOTS: readonly RegExp[] = [
  /^https?:\/\/web\.archive\.org\/web\/\d+/,
  /^https?:\/\/archive\.(?:ph|today)\/(?:\d{4}\.\d\d\.\d\d-\d{6}\/|[A-Za-z0-9]{4,}(?:$|[/?#]))/,
];

/// The bare addresses of a body: links, autolinks, reference definitions and attribute values
/// blanked out first; archive snapshots not counted. The scheme must be lower case.
export function nakedLinks(body: string): string[] {
  const text = stripCode(body)
    .replace(MD_LINK, ' ')
    .replace(AUTOLINK_BLANK, ' ')
    .replace(REFERENCE_DEFINITION, ' ')
    .replace(URL_ATTRIBUTE, ' ');
  return [...text.matchAll(BARE_URL)].map((m) => m[0]).filter((u) => !ARCHIVE_SNAPSHOTS.some((re) => re.test(u)));
}

const LINK_PASSES: readonly RegExp[] = [
  /\]\((https?:\/\/[^\s()]+)(?:\s+(?:"[^"\n]*"|'[^'\n]*'))?\)/gi,
  /<(https?:\/\/[^<>\s]*)>/gi,
  /(?<![\w-])(?:href|src)\s*=\s*(?:"(https?:\/\/[^"\n]*)"|'(https?:\/\/[^'\n]*)')/gi,
  /(?<![\w(<"'=])https?:\/\/[^\s)\]>"'<]*/gi,
];
const TRAILING_PUNCTUATION = /[.,;:!?'"]+$/;
const USABLE_URL = /^https?:\/\/\S+$/i;

/// The distinct http(s) addresses of a body, outside code, first seen first.
export function collectExternalLinks(body: string): string[] {
  const text = stripCode(body);
  const seen = new Set<string>();
  for (const pass of LINK_PASSES)
    for (const m of text.matchAll(pass)) {
      const url = (m[1] ?? m[2] ?? m[0]).replace(TRAILING_PUNCTUATION, '');
      if (USABLE_URL.test(url)) seen.add(url);
    }
  return [...seen];
}

// ---- reading level ----

/// Syllables of an English word, by vowel groups with a silent final "e".
export function countSyllables(word: string): number {
  const letters = word.toLowerCase().replace(/[^a-z]/g, '');
  if (letters === '') return 0;
  let n = letters.match(/[aeiouy]+/g)?.length ?? 0;
  if (letters.endsWith('e') && n > 1) n--;
  return Math.max(1, n);
}

export function readingDescription(grade: number): string {
  if (grade <= 6) return 'Very easy to read';
  if (grade <= 9) return 'Easy to read';
  if (grade <= 12) return 'Moderately easy to read';
  if (grade <= 15) return 'Moderately difficult to read';
  if (grade <= 18) return 'Difficult to read';
  return 'Very difficult to read';
}

export type ReadingLevel = { grade: number; description: string };

/// The Flesch-Kincaid grade of a body, or null without sentences or words.
export function readingLevel(body: string): ReadingLevel | null {
  const text = blankPairs(blankPairs(body, '```'), '~~~')
    .replace(/`[^`\n]+`/g, '')
    .replace(/<[^<>]*>/g, '')
    .replace(/::\w+\{[^{}\n]*\}/g, '');
  const sentences = text.split(/[.!?]+/).filter((s) => s.trim() !== '').length;
  const ws = words(text);
  if (sentences === 0 || ws.length === 0) return null;
  // Prose repeats its words; each is counted once.
  const known = new Map<string, number>();
  let syllables = 0;
  for (const w of ws) {
    let n = known.get(w);
    if (n === undefined) known.set(w, (n = countSyllables(w)));
    syllables += n;
  }
  const grade = 0.39 * (ws.length / sentences) + 11.8 * (syllables / ws.length) - 15.59;
  return { grade, description: readingDescription(grade) };
}

// ---- the audit ----

const CHECKS = [
  ['title', 'Title', 10],
  ['description', 'Meta description', 5],
  ['keyword-title', 'Keyword in title', 3],
  ['keyword-description', 'Keyword in description', 3],
  ['keyword-intro', 'Keyword in first heading or paragraph', 3],
  ['keyword-slug', 'Keyword in slug', 1],
  ['keyword-density', 'Keyword density', 3],
  ['content-length', 'Content length', 3],
  ['heading-hierarchy', 'Heading hierarchy', 3],
  ['alt-text', 'Image alt text', 5],
  ['image-filenames', 'Image filenames', 1],
  ['naked-links', 'Naked links', 1],
  ['internal-links', 'Internal links resolve', 10],
  ['reading-level', 'Reading level', 3],
] as const;

type CheckId = (typeof CHECKS)[number][0];
type Outcome = [SeoStatus, string];

const plural = (n: number, one = '', many = 's') => (n === 1 ? one : many);
const firstOf = (list: string[], n: number) => list.slice(0, n).join(', ') + (list.length > n ? ', and more' : '');
const NOT_A_KEYWORD = /^(?:true|false|null|undefined)$/i;

function titleOutcome(title: string, scored: string, field: string, t: SeoThresholds): Outcome {
  const range = `${t.titleMin} to ${t.titleMax}`;
  if (title === '') return ['fail', `No ${field} field found. Add a title of ${range} characters.`];
  const as = scored !== title ? ` (as "${scored}")` : '';
  const n = scored.length;
  if (n < t.titleMin) return ['warn', `Title too short: ${n} characters${as}. Aim for ${range}.`];
  if (n > t.titleMax) return ['warn', `Title too long: ${n} characters${as}. Aim for ${range}.`];
  return ['pass', `Good title length: ${n} characters${as}.`];
}

function descriptionOutcome(field: string, desc: string, t: SeoThresholds): Outcome {
  const range = `${t.descMin} to ${t.descMax}`;
  if (field === '') return ['na', 'No description field configured. Map one in Settings → Content if this theme has one.'];
  if (desc === '') return ['fail', `No ${field} field found. Add a description of ${range} characters.`];
  const n = desc.length;
  if (n < t.descMin) return ['warn', `Description too short: ${n} characters. Aim for ${range}.`];
  if (n > t.descMax) return ['warn', `Description too long: ${n} characters. Aim for ${range}.`];
  return ['pass', `Good description length: ${n} characters.`];
}

function densityOutcome(kw: string, title: string, stripped: string, t: SeoThresholds): Outcome {
  const tokens = words(((title !== '' ? title + ' ' : '') + stripped).toLowerCase()).map(normalizeWord);
  const wanted = words(kw).map(normalizeWord).filter((w) => w !== '');
  const count = tokens.filter((w) => w !== '').length;
  if (wanted.length === 0 || count === 0) return ['na', 'Not enough content for keyword density analysis.'];
  let hits = 0;
  for (let i = 0; i + wanted.length <= tokens.length; i++) if (wanted.every((w, j) => tokens[i + j] === w)) hits++;
  const density = (hits / count) * 100;
  const shown = density.toFixed(1);
  const range = `${t.densityMin}% to ${t.densityMax}%`;
  if (density < t.densityMin) return ['warn', `Density too low: ${shown}% (${hits} of ${count} words). Aim for ${range}.`];
  if (density > t.densityMax) return ['warn', `Density too high: ${shown}%. Aim for ${range} to avoid keyword stuffing.`];
  return ['pass', `Good keyword density: ${shown}%.`];
}

function hierarchyOutcome(headings: BodyHeading[], hasTitle: boolean): Outcome {
  if (headings.length === 0) return ['pass', 'No headings in this note; nothing to flag.'];
  const problems: string[] = [];
  const h1s = headings.filter((h) => h.level === 1).length;
  if (h1s > 1) problems.push(`${h1s} H1 headings found; use exactly one.`);
  else if (h1s === 0 && !hasTitle) problems.push('No H1 heading and no title field; add one or the other.');
  for (let i = 1; i < headings.length; i++) {
    const { level, text } = headings[i];
    const previous = headings[i - 1].level;
    if (level > previous + 1) problems.push(`"${text}" (H${level}) skips a level after H${previous}.`);
    else if (level === 1 && previous >= 2) problems.push(`"${text}" (H1) appears after H${previous}; H1 should come first.`);
  }
  return problems.length > 0 ? ['warn', problems.join(' ')] : ['pass', 'Heading structure is correct.'];
}

function altOutcome(images: FoundImage[]): Outcome {
  if (images.length === 0) return ['na', 'No images in this note.'];
  const missing = images.filter((i) => i.alt === '').map((i) => i.path);
  const total = images.length;
  if (missing.length > 0) return ['fail', `${missing.length} of ${total} image${plural(total)} missing alt text: ${firstOf(missing, 3)}.`];
  return ['pass', `All ${total} image${plural(total, ' has', 's have')} alt text.`];
}

function fileNameOutcome(images: FoundImage[], t: SeoThresholds): Outcome {
  const local = images.filter((i) => !i.external);
  if (local.length === 0) return ['na', 'No local images in this note.'];
  const names = local.map((i) => decodedName(i.path)).filter((n) => n !== '');
  const messy = names.filter(isMessyImageName);
  const outOfBand = names.filter((n) => {
    if (isMessyImageName(n)) return false;
    const dot = n.lastIndexOf('.');
    const stem = dot < 0 ? n : n.slice(0, dot);
    return stem.length < t.imageNameMin || stem.length > t.imageNameMax;
  });
  const messages: string[] = [];
  if (messy.length > 0)
    messages.push(`Generic or messy filename${plural(messy.length)}: ${firstOf(messy, 3)}. Use descriptive kebab-case names.`);
  const range = `${t.imageNameMin} to ${t.imageNameMax}`;
  if (outOfBand.length === 1) messages.push(`A filename is outside ${range} characters: ${firstOf(outOfBand, 2)}.`);
  else if (outOfBand.length > 1) messages.push(`${outOfBand.length} filenames are outside ${range} characters: ${firstOf(outOfBand, 2)}.`);
  return messages.length > 0 ? ['warn', messages.join(' ')] : ['pass', 'All image filenames look descriptive.'];
}

function internalOutcome(broken: number | undefined): Outcome {
  if (broken === undefined || broken === null) return ['na', 'Requires a vault-wide link index; not checked yet.'];
  if (broken === 0) return ['pass', 'All internal links resolve.'];
  if (broken === 1) return ['warn', '1 unresolved internal link. Fix or remove it so readers are not sent nowhere.'];
  return ['fail', `${broken} unresolved internal links. Fix or remove them so readers are not sent nowhere.`];
}

function readingOutcome(body: string, t: SeoThresholds): Outcome {
  const level = readingLevel(body);
  if (!level) return ['na', 'No readable content found for reading level analysis.'];
  const shown = `${level.grade.toFixed(1)} (${level.description})`;
  if (level.grade > t.gradeWarnAbove)
    return ['warn', `Reading level too high: ${shown}. Consider simplifying sentence structure and using shorter words.`];
  return ['pass', `Good reading level: ${shown}.`];
}

/// 40 + 60 × (earned ÷ possible), halves up; "na" checks are left out, a warning earns half.
export function scoreOf(checks: readonly SeoCheck[]): number {
  let possible = 0;
  let earned = 0;
  for (const c of checks) {
    if (c.status === 'na') continue;
    possible += c.weight;
    if (c.status === 'pass') earned += c.weight;
    else if (c.status === 'warn') earned += c.weight / 2;
  }
  const ratio = possible === 0 ? 1 : earned / possible;
  return Math.floor(40 + 60 * ratio + 0.5);
}

/// Audits one entry.
export function auditEntry(input: SeoAuditInput): SeoAudit {
  const t = input.thresholds ?? DEFAULT_SEO_THRESHOLDS;
  const fm = input.frontmatter ?? {};
  const titleField = input.titleField || 'title';
  const descriptionField = input.descriptionField ?? '';
  const keywordField = input.keywordField ?? '';
  const title = fieldText(fm, titleField);
  const desc = descriptionField ? fieldText(fm, descriptionField) : '';
  const rawKeyword = keywordField ? fieldText(fm, keywordField) : '';
  const keyword = rawKeyword !== '' && !NOT_A_KEYWORD.test(rawKeyword) ? rawKeyword : '';
  const composed = input.composedTitle?.trim() ?? '';
  const scored = title !== '' && composed !== '' ? composed : title;
  const stripped = stripCode(input.body);
  const headings = bodyHeadings(input.body);
  const images = findImages(input.body);

  const outcomes = new Map<CheckId, Outcome>();
  outcomes.set('title', titleOutcome(title, scored, titleField, t));
  outcomes.set('description', descriptionOutcome(descriptionField, desc, t));
  if (keyword === '') {
    const na: Outcome = ['na', keywordField ? `No ${keywordField} defined in frontmatter.` : 'No keyword field configured.'];
    for (const id of ['keyword-title', 'keyword-description', 'keyword-intro', 'keyword-slug', 'keyword-density'] as const) outcomes.set(id, na);
  } else {
    const q = `"${keyword}"`;
    outcomes.set(
      'keyword-title',
      title === ''
        ? ['na', 'No title to check against.']
        : keywordMatches(title, keyword)
          ? ['pass', `${q} found in title.`]
          : ['warn', `${q} not found in title. Include your target keyword in the title.`],
    );
    outcomes.set(
      'keyword-description',
      desc === ''
        ? ['na', 'No description to check against.']
        : keywordMatches(desc, keyword)
          ? ['pass', `${q} found in description.`]
          : ['warn', `${q} not found in description. Include your target keyword in the description.`],
    );
    const early = keywordMatches(headings[0]?.text ?? '', keyword) || keywordMatches(firstParagraph(input.body), keyword);
    outcomes.set(
      'keyword-intro',
      early ? ['pass', `${q} appears early in the content.`] : ['warn', `${q} not found in the first heading or opening paragraph. Work it in early.`],
    );
    const ks = keywordSlug(keyword);
    outcomes.set(
      'keyword-slug',
      ks !== '' && input.slug.toLowerCase().includes(ks)
        ? ['pass', `${q} found in slug.`]
        : ['warn', `${q} not found in slug "${input.slug}". Include your target keyword in the file name.`],
    );
    outcomes.set('keyword-density', densityOutcome(keyword, title, stripped, t));
  }
  const count = words(stripped).length;
  outcomes.set(
    'content-length',
    count >= t.minWords ? ['pass', `Good content length: ${count} words.`] : ['warn', `Content too short: ${count} words. Aim for at least ${t.minWords}.`],
  );
  outcomes.set('heading-hierarchy', hierarchyOutcome(headings, title !== ''));
  outcomes.set('alt-text', altOutcome(images));
  outcomes.set('image-filenames', fileNameOutcome(images, t));
  const bare = nakedLinks(input.body).length;
  outcomes.set(
    'naked-links',
    bare > 0 ? ['warn', `${bare} bare URL${plural(bare)} found. Convert to [link text](url) format.`] : ['pass', 'No naked links found.'],
  );
  outcomes.set('internal-links', internalOutcome(input.brokenInternalLinks));
  outcomes.set('reading-level', readingOutcome(input.body, t));

  const checks = CHECKS.map(([id, label, weight]) => {
    const [status, detail] = outcomes.get(id)!;
    return { id, label, status, detail, weight };
  });
  return {
    score: scoreOf(checks),
    checks,
    mapping: { titleField, descriptionField, keywordField, slug: input.slug },
    composedTitle: title === '' ? '' : scored,
    externalLinks: collectExternalLinks(input.body),
  };
}
