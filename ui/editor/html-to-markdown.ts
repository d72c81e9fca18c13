// Rich clipboard HTML (a web page, a word processor, an online document) as Markdown. The HTML
// is parsed inert by the browser's DOM parser and only read: nothing of it is ever inserted as
// markup. Link and image targets that could run script on the site are dropped.

const BLOCKS = new Set([
  'P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'LI', 'BLOCKQUOTE', 'PRE', 'TABLE', 'HR',
  'SECTION', 'ARTICLE', 'HEADER', 'FOOTER', 'FIGURE', 'MAIN',
]);
const RICH = 'a[href],b,strong,i,em,s,del,strike,code,pre,h1,h2,h3,h4,h5,h6,ul,ol,li,blockquote,img,table,hr';
const SKIPPED = new Set(['SCRIPT', 'STYLE', 'META', 'TITLE']);
const LIST_LINE = /^\s*(?:[-*+]|\d+\.) /;

type Context = { lists: string[]; strayParents: Set<Element> };

// An element's style declaration reflects only its style attribute; most elements have none, and
// reading one builds a declaration object, so the attribute is looked at first.
const style = (el: Element) => (el.hasAttribute('style') ? (el as HTMLElement).style : undefined);

function normalWeightB(el: Element): boolean {
  if (el.tagName !== 'B') return false;
  const w = style(el)?.fontWeight;
  return w === 'normal' || w === '400';
}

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

/// The address as the URL parser reads it (ends trimmed of spaces and controls, tabs and line
/// breaks removed) when it is relative, a fragment, http, https or mailto; null otherwise.
export function safeTarget(raw: string): string | null {
  const cleaned = raw.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  const scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(cleaned);
  if (!scheme) return cleaned;
  return ['http', 'https', 'mailto'].includes(scheme[1].toLowerCase()) ? cleaned : null;
}

function wrap(inner: string, marker: string): string {
  if (inner.trim() === '') return inner;
  const lead = /^\s*/.exec(inner)![0];
  const trail = /\s*$/.exec(inner)![0];
  return lead + marker + inner.slice(lead.length, inner.length - trail.length) + marker + trail;
}

// Children are walked by sibling links: iterating a live child list costs more per step.
function inlineChildren(el: Node, ctx: Context): string {
  let out = '';
  for (let child = el.firstChild; child !== null; child = child.nextSibling) out += inline(child, ctx);
  return out;
}

function inline(node: Node, ctx: Context): string {
  if (node.nodeType === 3) return escapeText(squash((node as Text).data));
  if (node.nodeType !== 1) return '';
  const el = node as Element;
  const tag = el.tagName;
  if (tag === 'BR') return '\n';
  if (SKIPPED.has(tag)) return '';
  if (BLOCKS.has(tag)) return '\n\n' + block(el, ctx);
  switch (tag) {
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
      if (children.trim() === '') return '';
      return '[' + children.trim() + '](' + target.replace(/ /g, '%20') + ')';
    }
    case 'CODE': {
      const text = el.textContent ?? '';
      if (text === '') return '';
      const tick = text.includes('`') ? '``' : '`';
      return tick + text + tick;
    }
    case 'B':
      if (normalWeightB(el)) return inlineChildren(el, ctx);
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
      return inlineChildren(el, ctx);
  }
}

function container(el: Node, ctx: Context): string {
  let out = '';
  let pending = '';
  const flush = () => {
    const text = (pending.includes('\n') ? pending.replace(/[ \t]+\n/g, '\n') : pending).trim();
    if (text !== '') out += text + '\n\n';
    pending = '';
  };
  for (let child = el.firstChild; child !== null; child = child.nextSibling) {
    if (child.nodeType === 1 && BLOCKS.has((child as Element).tagName)) {
      flush();
      out += block(child as Element, ctx);
    } else pending += inline(child, ctx);
  }
  flush();
  return out;
}

function block(el: Element, ctx: Context): string {
  const tag = el.tagName;
  if (/^H[1-6]$/.test(tag)) {
    let text = squash(inlineChildren(el, ctx)).trim();
    const m = /^(\*\*?)(.*)\1$/s.exec(text);
    if (m && m[2] !== '') text = m[2];
    if (text === '') return '';
    return '#'.repeat(Number(tag[1])) + ' ' + text + '\n\n';
  }
  switch (tag) {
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
      return list(el, ctx, tag === 'OL') + (ctx.lists.length === 0 ? '\n' : '');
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
  const indent = '  '.repeat(ctx.lists.length);
  let out = '';
  for (const item of el.children) {
    if (item.tagName !== 'LI') continue;
    const marker = ordered ? `${n++}.` : '-';
    const inner = { lists: ctx.lists.concat(marker), strayParents: ctx.strayParents };
    const content = container(item, inner).replace(/\n{2,}/g, '\n').trim();
    const lines = content.split('\n');
    out += indent + marker + ' ' + lines[0] + '\n';
    for (const line of lines.slice(1))
      out += LIST_LINE.test(line) ? line + '\n' : indent + ' '.repeat(marker.length + 1) + line + '\n';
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
  const text = container(body, { lists: [], strayParents: new Set() }).replace(/\n{3,}/g, '\n\n').trim();
  return text === '' ? null : text;
}
