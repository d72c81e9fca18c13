// @vitest-environment jsdom
// The converter against a copy of it as it was before its walk was made faster, over generated
// clipboard HTML: every answer must stay the same to the byte.
import { describe, expect, it } from 'vitest';
import { htmlToMarkdown } from './html-to-markdown';
import { seeded, type Random } from './testing/generated-edits';

const TEXTS = [
  'word', 'two words', ' ', '  spaced  out  ', '\n', '\n\n', '\t', 'x*y', 'snake_case', '[link]', 'tick`s', '```', 'a\\b',
  '&amp;', '&nbsp;', '&lt;b&gt;', '1. not a list', '- dash', '  * star', '10. ten', '# hash', '|pipe|', 'é ü', '**', '', '>',
];
const INLINE = ['b', 'strong', 'i', 'em', 's', 'del', 'strike', 'code', 'span', 'a', 'u', 'sup', 'font', 'label', 'small'];
const BLOCK = [
  'p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'blockquote', 'pre', 'table', 'section', 'article',
  'header', 'footer', 'figure', 'figcaption', 'main', 'tr', 'td', 'th', 'tbody', 'thead', 'caption', 'dl', 'dt', 'dd', 'nav',
];
const STYLES = [
  'font-weight:bold', 'font-weight: 700', 'font-weight:normal', 'font-weight:400', 'font-weight:bolder', 'font-weight:600',
  'font-weight:500', 'font-weight: 650.5', 'font-weight:inherit', 'FONT-WEIGHT:BOLD', 'font-style:italic', 'font-style: normal',
  'color:red', 'font-weight:bold;font-style:italic', 'font-weight:lighter', '', 'font: italic bold 12px serif',
];
const TARGETS = [
  'https://e.com/a b', 'javascript:alert(1)', ' JavaScript:x', 'java\tscript:x', '#frag', '../rel page.md', 'mailto:a@b.c',
  'data:text/html,x', '', ' ', 'HTTP://X.Y/z', '\u0001http://x ', 'ftp://x', 'a:b', 'x&amp;y', 'https://e.com/"q"',
  'data:image/png;base64,AA', ' DATA:x', 'pic.png', 'vbscript:x',
];
const CLASSES = ['language-js', 'language-c++', 'lang-x', 'x language-py-3 y', 'LANGUAGE-go', ''];
const STARTS = ['3', '-2', ' 7 ', 'x', '1.5', '', '0', '007'];
const RAW = [
  '<script>if (a < b) x()</script>', '<style>b { color: red }</style>', '<title>t*t</title>', '<meta charset="utf-8">',
  '<!-- a comment -->', '<!--StartFragment-->', '<textarea><b>no</b></textarea>', '<noscript><b>ns</b></noscript>',
  '<template><b>inert</b></template>', '<iframe><b>f</b></iframe>', '<select><option>o</option></select>', '<wbr>',
  '<svg><a href="https://s.vg">s</a><text>t_t</text><foreignObject><p><b>in</b></p></foreignObject></svg>',
  '<math><mi><b>m</b></mi><mo>*</mo></math>', '<br>', '<hr>', '</p>', '</li>', '</b>', '<p>', '<li>', '<input value="v">',
  '<object><b>o</b></object>', '<xmp><b>x</b></xmp>', '<plaintext>', '<image src="https://i.mg/a.png">', '<html lang="x">',
  '<body class="b">', '<head><title>h</title></head>', '<frameset>', '<code></code>', '<pre>\n\nlead</pre>', '<b style="font-weight:normal"></b>',
];

const attr = (name: string, value: string) => ` ${name}="${value.replace(/"/g, '&quot;')}"`;

function attrs(r: Random, tag: string): string {
  let out = '';
  if (r.int(4) === 0) out += attr('style', r.pick(STYLES));
  if (tag === 'a' && r.int(5) !== 0) out += attr('href', r.pick(TARGETS));
  if (tag === 'img') out += (r.int(6) === 0 ? '' : attr('src', r.pick(TARGETS))) + (r.int(2) === 0 ? attr('alt', r.pick(TEXTS)) : '');
  if ((tag === 'pre' || tag === 'code') && r.int(2) === 0) out += attr('class', r.pick(CLASSES));
  if (tag === 'ol' && r.int(2) === 0) out += attr('start', r.pick(STARTS));
  if (r.int(8) === 0) out += attr('id', 'docs-internal-guid-1');
  return out;
}

// Well-formed and broken markup alike: end tags are sometimes left out or misplaced, so the
// parser's repairs (implied ends, foster-parented table text, reopened formatting) are walked too.
function fragment(r: Random, depth: number): string {
  let out = '';
  const n = r.int(6 - depth);
  for (let i = 0; i < n; i++) {
    const kind = r.int(10);
    if (kind < 3) out += r.pick(TEXTS);
    else if (kind === 3) out += r.pick(RAW);
    else if (kind === 4) out += `<img${attrs(r, 'img')}>`;
    else {
      const tag = kind < 7 ? r.pick(INLINE) : r.pick(BLOCK);
      const inner = tag === 'ul' || tag === 'ol' ? listItems(r, depth) : fragment(r, depth + 1);
      out += `<${tag}${attrs(r, tag)}>${inner}${r.int(7) === 0 ? '' : `</${tag}>`}`;
    }
  }
  return out;
}

function listItems(r: Random, depth: number): string {
  let out = '';
  for (let i = r.int(4); i >= 0; i--) out += r.int(6) === 0 ? r.pick(TEXTS) : `<li>${fragment(r, depth + 1)}</li>`;
  return out;
}

function clipboard(r: Random): string {
  let body = '';
  for (let i = r.int(8); i >= 0; i--) body += fragment(r, 0);
  switch (r.int(4)) {
    case 0:
      return `<html><head><meta charset="utf-8"><title>T</title><style>p{}</style></head><body>${body}</body></html>`;
    case 1:
      return `<meta charset='utf-8'><b style="font-weight:normal;" id="docs-internal-guid-2"><!--StartFragment-->${body}<!--EndFragment--></b>`;
    default:
      return body;
  }
}

describe('htmlToMarkdown against the walk it replaced', () => {
  it('answers the same over generated clipboards', () => {
    for (let seed = 1; seed <= 400; seed++) {
      const html = clipboard(seeded(seed));
      const want = referenceHtmlToMarkdown(html);
      if (htmlToMarkdown(html) !== want) expect({ seed, html, md: htmlToMarkdown(html) }).toEqual({ seed, html, md: want });
    }
  });

  it('answers the same over a long page of paragraphs and lists', () => {
    const row = '<p>Some <b>bold</b>, <em>emphasis</em>, a <a href="https://example.com/x">link</a> and <code>code</code>.</p>';
    const list = '<ul><li>one</li><li>two <strong>strong</strong></li></ul><ol start="4"><li><p>a</p><ul><li>b</li></ul></li></ol>';
    const html = (row + list).repeat(300);
    expect(htmlToMarkdown(html)).toBe(referenceHtmlToMarkdown(html));
  });
});

// The converter as it was, kept whole as the reference, with the rules it gained since written
// in its own plain way: a caption is a block, and a line break inside a paragraph is a hard one.

const BLOCKS = new Set([
  'P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'LI', 'BLOCKQUOTE', 'PRE', 'TABLE', 'HR',
  'SECTION', 'ARTICLE', 'HEADER', 'FOOTER', 'FIGURE', 'FIGCAPTION', 'MAIN',
]);
const RICH = 'a[href],b,strong,i,em,s,del,strike,code,pre,h1,h2,h3,h4,h5,h6,ul,ol,li,blockquote,img,table,hr';
const SKIPPED = new Set(['SCRIPT', 'STYLE', 'META', 'TITLE']);
const LIST_LINE = /^\s*(?:[-*+]|\d+\.) /;

type Context = { lists: string[]; strayParents: Set<Element> };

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
  const first = body.querySelector(RICH);
  if (first !== null && !normalWeightB(first)) return true;
  if (first !== null) for (const el of body.querySelectorAll(RICH)) if (!normalWeightB(el)) return true;
  for (const el of body.querySelectorAll('span[style]')) if (boldStyle(el) || italicStyle(el)) return true;
  return false;
}

const squash = (s: string) => s.replace(/\s+/g, ' ');
const MARKS = /[\\`*_[\]]/;
const escapeText = (s: string) => (MARKS.test(s) ? s.replace(/[\\`*_[\]]/g, '\\$&') : s);

function safeTarget(raw: string): string | null {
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
    const text = pending
      .replace(/[ \t]+\n/g, '\n')
      .trim()
      .split(/(\n{2,})/)
      .map((part) => (part.startsWith('\n') ? part : part.split('\n').join('\\\n')))
      .join('');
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

function referenceHtmlToMarkdown(html: string): string | null {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const body = doc.body;
  if (!body || !isRich(body)) return null;
  const text = container(body, { lists: [], strayParents: new Set() }).replace(/\n{3,}/g, '\n\n').trim();
  return text === '' ? null : text;
}
