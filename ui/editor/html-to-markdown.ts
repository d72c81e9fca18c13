// Rich clipboard HTML (a web page, a word processor, an online document) as Markdown. The HTML
// is parsed inert by the browser's DOM parser and only read: nothing of it is ever inserted as
// markup. Link and image targets that could run script on the site are dropped.
//
// A long page is many thousands of nodes, so the walk reads each node's type and tag once, walks
// children by their sibling links (a live child list costs more per step) and lets a text that
// needs no squashing or escaping through without a regular-expression replace.

const BLOCKS = new Set([
  'P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'LI', 'BLOCKQUOTE', 'PRE', 'TABLE', 'HR',
  'SECTION', 'ARTICLE', 'HEADER', 'FOOTER', 'FIGURE', 'FIGCAPTION', 'MAIN',
]);
const RICH = 'a[href],b,strong,i,em,s,del,strike,code,pre,h1,h2,h3,h4,h5,h6,ul,ol,li,blockquote,img,table,hr';
const LIST_LINE = /^\s*(?:[-*+]|\d+\.) /;

/// `depth`: how many lists the walk is inside.
type Context = { depth: number; strayParents: Set<Element> };

// An element's style declaration reflects only its style attribute; most elements have none, and
// reading one builds a declaration object, so the attribute is looked at first.
const style = (el: Element) => (el.hasAttribute('style') ? (el as HTMLElement).style : undefined);

function normalWeight(el: Element): boolean {
  const w = style(el)?.fontWeight;
  return w === 'normal' || w === '400';
}
const normalWeightB = (el: Element) => el.tagName === 'B' && normalWeight(el);

function boldStyle(el: Element): boolean {
  const w = style(el)?.fontWeight ?? '';
  if (w === 'bold' || w === 'bolder') return true;
  const n = Number(w);
  return w !== '' && Number.isFinite(n) && n >= 600;
}
const italicStyle = (el: Element) => style(el)?.fontStyle === 'italic';

function isRich(body: HTMLElement): boolean {
  // The first match settles most pastes without listing every rich element of a long page.
  const first = body.querySelector(RICH);
  if (first !== null && !normalWeightB(first)) return true;
  if (first !== null) for (const el of body.querySelectorAll(RICH)) if (!normalWeightB(el)) return true;
  for (const el of body.querySelectorAll('span[style]')) if (boldStyle(el) || italicStyle(el)) return true;
  return false;
}

const squash = (s: string) => s.replace(/\s+/g, ' ');
const MARKS = /[\\`*_[\]]/;
const escapeText = (s: string) => (MARKS.test(s) ? s.replace(/[\\`*_[\]]/g, '\\$&') : s);
// A mark, or white space that squashing would change: anything but single spaces.
const TEXT_WORK = /[\\`*_[\]]|[^\S ]| {2}/;
const fromText = (s: string) => (TEXT_WORK.test(s) ? escapeText(squash(s)) : s);

/// The address as the URL parser reads it (ends trimmed of spaces and controls, tabs and line
/// breaks removed) when it is relative, a fragment, http, https or mailto; null otherwise.
export function safeTarget(raw: string): string | null {
  const cleaned = /[\u0000-\u0020]/.test(raw)
    ? raw.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '')
    : raw;
  if (/^(?:https?|mailto):/i.test(cleaned)) return cleaned;
  return /^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(cleaned) ? null : cleaned;
}

function wrap(inner: string, marker: string): string {
  const core = inner.trim();
  if (core === '') return inner;
  if (core.length === inner.length) return marker + inner + marker;
  const lead = inner.length - inner.trimStart().length;
  return inner.slice(0, lead) + marker + core + marker + inner.slice(lead + core.length);
}

function inlineChildren(el: Element, ctx: Context): string {
  let out = '';
  for (let child = el.firstChild; child !== null; child = child.nextSibling) {
    const type = child.nodeType;
    if (type === 3) out += fromText((child as Text).data);
    else if (type === 1) out += inline(child as Element, (child as Element).tagName, ctx);
  }
  return out;
}

function inline(el: Element, tag: string, ctx: Context): string {
  switch (tag) {
    case 'BR':
      return '\n';
    case 'SCRIPT':
    case 'STYLE':
    case 'META':
    case 'TITLE':
      return '';
    case 'IMG': {
      const src = el.getAttribute('src') ?? '';
      if (src === '' || /^data:/i.test(src.trim())) return '';
      const target = safeTarget(src);
      if (target === null || target === '') return '';
      return '![' + escapeText(el.getAttribute('alt') ?? '') + '](' + target + ')';
    }
    case 'A': {
      const children = inlineChildren(el, ctx);
      const href = el.getAttribute('href') ?? '';
      const target = href === '' ? null : safeTarget(href);
      if (target === null || target === '') return children;
      const label = children.trim();
      if (label === '') return '';
      return '[' + label + '](' + (target.includes(' ') ? target.replace(/ /g, '%20') : target) + ')';
    }
    case 'CODE': {
      const text = el.textContent ?? '';
      if (text === '') return '';
      const tick = text.includes('`') ? '``' : '`';
      return tick + text + tick;
    }
    case 'B':
      if (normalWeight(el)) return inlineChildren(el, ctx);
      return wrap(inlineChildren(el, ctx), '**');
    case 'STRONG':
      return wrap(inlineChildren(el, ctx), '**');
    case 'I':
    case 'EM':
      return wrap(inlineChildren(el, ctx), '*');
    case 'S':
    case 'DEL':
    case 'STRIKE':
      return wrap(inlineChildren(el, ctx), '~~');
    case 'SPAN':
      if (boldStyle(el)) return wrap(inlineChildren(el, ctx), '**');
      if (italicStyle(el)) return wrap(inlineChildren(el, ctx), '*');
      return inlineChildren(el, ctx);
    default:
      return BLOCKS.has(tag) ? '\n\n' + block(el, tag, ctx) : inlineChildren(el, ctx);
  }
}

function container(el: Element, ctx: Context): string {
  let out = '';
  let pending = '';
  for (let child = el.firstChild; child !== null; child = child.nextSibling) {
    const type = child.nodeType;
    if (type === 3) pending += fromText((child as Text).data);
    else if (type === 1) {
      const tag = (child as Element).tagName;
      if (!BLOCKS.has(tag)) pending += inline(child as Element, tag, ctx);
      else {
        if (pending !== '') out += flushed(pending);
        pending = '';
        out += block(child as Element, tag, ctx);
      }
    }
  }
  return pending === '' ? out : out + flushed(pending);
}

const HARD_BREAK = /([^\n])\n(?=[^\n])/g;

/// A run of inline content as a paragraph, or nothing when it is blank. A single line break in
/// it came from a "<br>": written as a hard break (a backslash before it), or the built page would
/// join the two lines.
function flushed(pending: string): string {
  const text = pending.includes('\n') ? pending.replace(/[ \t]+\n/g, '\n').trim().replace(HARD_BREAK, '$1\\\n') : pending.trim();
  return text === '' ? '' : text + '\n\n';
}

function block(el: Element, tag: string, ctx: Context): string {
  switch (tag) {
    case 'H1':
    case 'H2':
    case 'H3':
    case 'H4':
    case 'H5':
    case 'H6': {
      let text = squash(inlineChildren(el, ctx)).trim();
      const m = /^(\*\*?)(.*)\1$/s.exec(text);
      if (m && m[2] !== '') text = m[2];
      if (text === '') return '';
      return '#'.repeat(Number(tag[1])) + ' ' + text + '\n\n';
    }
    case 'HR':
      return '---\n\n';
    case 'PRE': {
      const text = el.textContent ?? '';
      const code = el.querySelector('code');
      const cls = code ? (code.getAttribute('class') ?? '') : (el.getAttribute('class') ?? '');
      const lang = /language-([\w+-]+)/.exec(cls)?.[1] ?? '';
      const fence = text.includes('```') ? '~~~' : '```';
      return fence + lang + '\n' + text.replace(/\n$/, '') + '\n' + fence + '\n\n';
    }
    case 'BLOCKQUOTE': {
      const inner = container(el, ctx).trim();
      if (inner === '') return '';
      return inner.split('\n').map((l) => (l === '' ? '>' : '> ' + l)).join('\n') + '\n\n';
    }
    case 'UL':
    case 'OL':
      return list(el, ctx, tag === 'OL') + (ctx.depth === 0 ? '\n' : '');
    case 'TABLE':
      return table(el, ctx);
    case 'LI': {
      // A stray item: its parent's items are written once, as an unordered list.
      const parent = el.parentElement ?? el;
      if (ctx.strayParents.has(parent)) return '';
      ctx.strayParents.add(parent);
      if (parent === el) {
        const wrapper = el.ownerDocument.createElement('ul');
        wrapper.appendChild(el.cloneNode(true));
        return list(wrapper, ctx, false);
      }
      return list(parent, ctx, false);
    }
    default:
      return container(el, ctx);
  }
}

function list(el: Element, ctx: Context, ordered: boolean): string {
  const startAttr = el.getAttribute('start');
  let n = startAttr !== null && /^-?\d+$/.test(startAttr.trim()) ? Number(startAttr) : 1;
  const indent = '  '.repeat(ctx.depth);
  const inner = { depth: ctx.depth + 1, strayParents: ctx.strayParents };
  let out = '';
  for (let item = el.firstElementChild; item !== null; item = item.nextElementSibling) {
    if (item.tagName !== 'LI') continue;
    const marker = ordered ? `${n++}.` : '-';
    const content = container(item, inner);
    // Most items are one paragraph: its text and the blank line after it.
    const end = content.indexOf('\n');
    if (end !== -1 && end === content.length - 2 && content.charCodeAt(end + 1) === 10) {
      out += indent + marker + ' ' + content.slice(0, end).trim() + '\n';
      continue;
    }
    const lines = content.replace(/\n{2,}/g, '\n').trim().split('\n');
    out += indent + marker + ' ' + lines[0] + '\n';
    for (let i = 1; i < lines.length; i++)
      out += LIST_LINE.test(lines[i]) ? lines[i] + '\n' : indent + ' '.repeat(marker.length + 1) + lines[i] + '\n';
  }
  return out;
}

function table(el: Element, ctx: Context): string {
  const rows = [...el.querySelectorAll('tr')].map((tr) =>
    [...tr.children].map((cell) => squash(inlineChildren(cell, ctx)).replace(/\|/g, '\\|').trim()),
  );
  if (rows.length === 0) return '';
  const cols = Math.max(...rows.map((r) => r.length));
  const line = (cells: string[]) => '| ' + Array.from({ length: cols }, (_, i) => cells[i] ?? '').join(' | ') + ' |';
  const out = [line(rows[0]), line(Array(cols).fill('---')), ...rows.slice(1).map(line)];
  return out.join('\n') + '\n\n';
}

/// The Markdown of a rich HTML clipboard, or null when it holds nothing worth converting (the
/// plain text is pasted then).
export function htmlToMarkdown(html: string): string | null {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const body = doc.body;
  if (!body || !isRich(body)) return null;
  const text = container(body, { depth: 0, strayParents: new Set() }).replace(/\n{3,}/g, '\n\n').trim();
  return text === '' ? null : text;
}
