// The copy of a note's HTML that the live preview draws: only the tags and attributes a page of
// text needs, addresses only to the web, mail or the note itself, styles cut to layout and
// colour, and nothing that can run, fetch or cover the app's own interface. DOMPurify does the
// parsing-aware work; the hooks below add the note's own rules.

import DOMPurify, { type Config } from 'dompurify';
import { openExternalLink } from '../core/messages/links';
import { externalIconElement, isExternalUrl } from './external-icons';
import { frame_height, https_for_protocol_relative, make_sandboxed_frame, safe_frame_src } from './embeds/frames';

export const allowedHtmlTags = [
  'div', 'span', 'p', 'a', 'img', 'button', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'caption', 'colgroup',
  'col', 'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'strong', 'em', 'b', 'i', 'u', 's', 'del', 'ins', 'kbd',
  'sub', 'sup', 'mark', 'small', 'abbr', 'code', 'pre', 'details', 'summary', 'video', 'audio', 'source', 'br', 'hr',
  'blockquote', 'figure', 'figcaption', 'form', 'label', 'input', 'textarea', 'select', 'option', 'optgroup', 'fieldset',
  'legend',
];

export const allowedHtmlAttributes = [
  'href', 'src', 'alt', 'title', 'width', 'height', 'style', 'class', 'open', 'controls', 'loop', 'muted', 'type',
  'colspan', 'rowspan', 'id', 'placeholder', 'value', 'rows', 'cols', 'checked', 'selected', 'required', 'readonly',
  'disabled', 'multiple', 'min', 'max', 'step', 'maxlength', 'minlength', 'pattern', 'for', 'accept', 'autocomplete',
  'list',
];

/// Left out together with everything inside them.
const droppedTags = ['script', 'object', 'embed', 'link', 'meta', 'style', 'base', 'template', 'noscript', 'head', 'title', 'iframe'];
const formControls = new Set(['FORM', 'INPUT', 'TEXTAREA', 'SELECT', 'BUTTON', 'FIELDSET']);

const blockStyleProperties = new Set([
  'color', 'background', 'background-color', 'display', 'gap', 'row-gap', 'column-gap', 'text-align', 'font-size',
  'font-weight', 'flex', 'flex-direction', 'flex-wrap', 'flex-grow', 'flex-shrink', 'flex-basis', 'align-items',
  'align-content', 'align-self', 'justify-content', 'justify-items', 'justify-self',
]);
const inlineStyleProperties = new Set(['color', 'background-color']);
const boxProperty = /^(?:padding|margin|border)(?:-[a-z]+)*$/;

// Remote fetches (url, image-set, image, cross-fade, element), script (expression, javascript)
// and escapes that could spell any of them.
const unsafeStyleValue = /(?:\burl|\bexpression|image-set|\bimage|cross-fade|\belement)\s*\(|javascript|[\\@]/i;

/// The declarations of a style attribute, split at ";" outside quotes and brackets.
function declarations(style: string): { name: string; value: string }[] {
  const out: { name: string; value: string }[] = [];
  let depth = 0;
  let quote = '';
  let from = 0;
  const push = (end: number) => {
    const part = style.slice(from, end);
    const colon = part.indexOf(':');
    if (colon > 0) out.push({ name: part.slice(0, colon).trim().toLowerCase(), value: part.slice(colon + 1).trim() });
    from = end + 1;
  };
  for (let i = 0; i < style.length; i++) {
    const c = style[i];
    if (quote) {
      if (c === quote) quote = '';
    } else if (c === '"' || c === "'") quote = c;
    else if (c === '(') depth++;
    else if (c === ')') depth = Math.max(0, depth - 1);
    else if (c === ';' && depth === 0) push(i);
  }
  push(style.length);
  return out;
}

/// A style value kept only for the allowed properties (by default those of HTML blocks).
export function filterStyle(style: string, inline = false): string {
  return declarations(style)
    .filter(({ name, value }) => {
      const allowed = inline ? inlineStyleProperties.has(name) : blockStyleProperties.has(name) || boxProperty.test(name);
      return allowed && value !== '' && value.length <= 200 && !unsafeStyleValue.test(value);
    })
    .map(({ name, value }) => `${name}: ${value}`)
    .join('; ');
}

function allowedAddress(value: string, tag: string, attr: string): string | null {
  const v = https_for_protocol_relative(value);
  if (/^https?:\/\//i.test(v)) return v;
  if (tag === 'IMG' && attr === 'src' && /^data:image\//i.test(v)) return v;
  if (/^mailto:/i.test(v) || v.startsWith('#')) return v;
  return null;
}

const prefixed = (v: string) => `wx-note-${v}`;

let hooked = false;

function installHooks() {
  if (hooked) return;
  hooked = true;
  DOMPurify.addHook('uponSanitizeAttribute', (node, data) => {
    const el = node as Element;
    const name = data.attrName;
    let value = data.attrValue;
    if (name === 'id' || name === 'for' || name === 'list') {
      value = value.trim();
      data.attrValue = value === '' ? '' : prefixed(value);
      data.keepAttr = value !== '';
    } else if (name === 'class') {
      // Note classes must not match the app's own (a fixed notice could cover the interface).
      const tokens = value.split(/\s+/).filter((t) => t !== '');
      data.attrValue = tokens.map(prefixed).join(' ');
      data.keepAttr = tokens.length > 0;
    } else if (name === 'href' || name === 'src') {
      const ok = allowedAddress(value, el.tagName, name);
      data.keepAttr = ok !== null;
      if (ok !== null) {
        // Checked here; a forced attribute skips DOMPurify's own address rule and keeps the
        // attribute as it stands, so the upgraded address is written now.
        el.setAttribute(name, ok);
        data.forceKeepAttr = true;
      }
    } else if (name === 'style') {
      const kept = filterStyle(value);
      data.attrValue = kept;
      data.keepAttr = kept !== '';
    }
  });
  DOMPurify.addHook('afterSanitizeAttributes', (node) => {
    const el = node as Element;
    if (formControls.has(el.tagName)) el.setAttribute('inert', '');
  });
}

const config: Config & { RETURN_DOM_FRAGMENT: true } = {
  ALLOWED_TAGS: allowedHtmlTags,
  ALLOWED_ATTR: allowedHtmlAttributes,
  FORBID_CONTENTS: droppedTags,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  KEEP_CONTENT: true,
  RETURN_DOM_FRAGMENT: true,
};

function wireLinks(root: ParentNode) {
  for (const a of root.querySelectorAll('a')) {
    const href = a.getAttribute('href');
    a.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (href) void openExternalLink(href);
    });
    a.addEventListener('auxclick', (e) => {
      if (e.button === 1) {
        e.preventDefault();
        e.stopPropagation();
      }
    });
    if (href && isExternalUrl(href)) a.appendChild(externalIconElement());
  }
}

// Frames are taken out before sanitising and put back as the sandboxed frames the embeds make,
// each in the place its iframe stood (a slot class no note can guess).
function takeFrames(holder: Element): { slot: string; frames: HTMLIFrameElement[] } {
  const slot = `wx-frame-slot-${Math.random().toString(36).slice(2)}`;
  const frames: HTMLIFrameElement[] = [];
  for (const iframe of [...holder.querySelectorAll('iframe')]) {
    const src = safe_frame_src(iframe.getAttribute('src') ?? '');
    if (src === null) {
      iframe.remove();
      continue;
    }
    const marker = holder.ownerDocument.createElement('span');
    marker.className = slot;
    marker.textContent = String(frames.length);
    frames.push(make_sandboxed_frame(src, frame_height(iframe.getAttribute('height'))));
    iframe.replaceWith(marker);
  }
  return { slot, frames };
}

function putFrames(root: DocumentFragment, slot: string, frames: HTMLIFrameElement[]) {
  if (frames.length === 0) return;
  for (const marker of [...root.querySelectorAll(`.${prefixed(slot)}`)]) {
    const frame = frames[Number(marker.textContent)];
    if (!frame || frame.isConnected) {
      marker.remove();
      continue;
    }
    marker.replaceWith(frame);
    // The padding trick that gives a wrapped frame its aspect ratio would leave a gap below a
    // frame of fixed height.
    for (let el = frame.parentElement; el; el = el.parentElement)
      if (el instanceof HTMLElement && el.hasAttribute('style')) {
        if (el.style.paddingTop.endsWith('%')) el.style.paddingTop = '';
        if (el.style.paddingBottom.endsWith('%')) el.style.paddingBottom = '';
      }
  }
}

/// Copies the sanitised children of a parsed body (or any node) into `target`.
export function sanitizeHtmlInto(source: Node, target: Element) {
  installHooks();
  const holder = source.ownerDocument!.createElement('body');
  for (const child of source.childNodes) holder.appendChild(child.cloneNode(true));
  const { slot, frames } = takeFrames(holder);
  // An empty named anchor is a jump target of the published page; drawn, it is nothing.
  for (const a of holder.querySelectorAll('a:not([href])'))
    if ((a.hasAttribute('name') || a.hasAttribute('id')) && (a.textContent ?? '').trim() === '') a.remove();
  const fragment = DOMPurify.sanitize(holder, config) as DocumentFragment;
  wireLinks(fragment);
  putFrames(fragment, slot, frames);
  target.appendChild(fragment);
}

/// Parses HTML text inertly and copies its sanitised body into `target`.
export function sanitizeHtmlTextInto(html: string, target: Element) {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  sanitizeHtmlInto(doc.body, target);
}
