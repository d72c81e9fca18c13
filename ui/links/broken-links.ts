// Internal links that lead nowhere, marked while the user writes: a site address under one of
// the site's routes that no page has, and an anchor that no heading or element of this page
// has. Computed from the document and the notes index alone; code and front matter are masked
// first, so nothing inside them is ever marked.

import { StateField, type Extension, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { headingList } from '../core/text/headings';
import { segmentSlug } from '../core/project/entries';
import { app } from '../core/state.svelte';
import { isBrokenSiteLink, knownPageAddresses, type KnownPages } from './forms';
import { codeMaskedText } from '../editor/comments';
import { docText } from '../editor/doc-text';

export const MISSING_PAGE = 'No page on your site has this address. It may have been renamed or deleted.';
export const MISSING_ANCHOR = 'No heading on this page has this anchor, so the link goes nowhere.';

/// `href`: the site address of a link to a missing page.
export type BrokenLink = { from: number; to: number; title: string; href?: string };

// A link that is no image: the label, then a destination in angle brackets or up to white space.
const SITE_LINK = /(?<!!)\[[^\]\n]*\]\(\s*(<[^>\n]*>|[^\s)]*)[^)\n]*\)/g;
const REFERENCE = /^ {0,3}\[[^\]\n]+\]:[ \t]*(<[^>\n]*>|\S+)[^\n]*/gm;
// A site address in a component's or an element's attribute (`<LinkCard href="/guides/">`), as
// the link scan reads attributes: the value in double or single quotes.
const SITE_ATTRIBUTE = /(?:src|href)=(["'])(\/[^"'\n]*)\1/gi;
const SITE_ATTRIBUTE_FORM = /(?:src|href)=["']\//i;
const ANCHOR_LINK = /(?<!!)\[[^\]\n]*\]\(\s*#([^\s)]*)[^)\n]*\)/g;
const HEADING_ID = /\{#([^}\s]+)\}/g;
const ID_ATTRIBUTE = /\bid\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

const unbracket = (d: string) => (d.startsWith('<') && d.endsWith('>') ? d.slice(1, -1) : d);
const decode = (s: string) => {
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
};

/// The anchors a link on this page may name.
function pageAnchors(text: string): Set<string> {
  const anchors = new Set(headingList(text).map((h) => h.anchor));
  for (const m of text.matchAll(HEADING_ID)) anchors.add(m[1]);
  for (const m of text.matchAll(ID_ATTRIBUTE)) anchors.add(m[1] ?? m[2]);
  return anchors;
}

/// The broken internal links of a document. `known` is null when the notes index is empty (no
/// site address is tested then).
export function findBrokenLinks(text: string, masked: string, known: KnownPages | null): BrokenLink[] {
  const out: BrokenLink[] = [];
  if (known && SITE_ATTRIBUTE_FORM.test(masked)) {
    for (const m of masked.matchAll(SITE_ATTRIBUTE)) {
      const dest = m[2];
      const from = m.index + m[0].length - 1 - dest.length;
      if (isBrokenSiteLink(dest, known)) out.push({ from, to: from + dest.length, title: MISSING_PAGE, href: dest });
    }
  }
  if (known && (masked.includes('](/') || masked.includes(']: /') || masked.includes(']:/'))) {
    const site = (re: RegExp) => {
      for (const m of masked.matchAll(re)) {
        const dest = unbracket(m[1]);
        if (dest.startsWith('/') && isBrokenSiteLink(dest, known))
          out.push({ from: m.index, to: m.index + m[0].trimEnd().length, title: MISSING_PAGE, href: dest });
      }
    };
    site(SITE_LINK);
    site(REFERENCE);
  }
  if (masked.includes('](#')) {
    const anchors = pageAnchors(text);
    for (const m of masked.matchAll(ANCHOR_LINK)) {
      const anchor = decode(m[1]);
      if (!anchors.has(anchor) && !anchors.has(segmentSlug(anchor)))
        out.push({ from: m.index, to: m.index + m[0].length, title: MISSING_ANCHOR });
    }
  }
  return out.sort((a, b) => a.from - b.from);
}

// Whether the text holds a link form `findBrokenLinks` tests; masking only blanks text out, so
// without one in the text there is none in the masked text either.
const mayHoldBrokenLinks = (text: string, known: KnownPages | null) =>
  text.includes('](#') ||
  (known !== null && (text.includes('](/') || text.includes(']: /') || text.includes(']:/') || SITE_ATTRIBUTE_FORM.test(text)));

type Marks = { set: DecorationSet; forms: boolean };

function marks(doc: Text, known: KnownPages | null): Marks {
  const text = docText(doc);
  // Masking a long note costs more than all the rest: a note without a link form to test is
  // never masked.
  if (!mayHoldBrokenLinks(text, known)) return { set: Decoration.none, forms: false };
  const found = findBrokenLinks(text, codeMaskedText(doc), known);
  return {
    set: Decoration.set(
      found.map((b) => Decoration.mark({ class: 'cm-wx-broken-link', attributes: { title: b.title } }).range(b.from, b.to)),
      true,
    ),
    forms: true,
  };
}

// The longest link form `mayHoldBrokenLinks` looks for, less one: a form a change brings in
// overlaps its inserted text or joins text across it, so it lies within this reach of it.
const FORM_REACH = 6;

// Whether a change to a document without any link form may have brought one in: only the text
// around each change is read, so typing in a long note without links reads no more.
function bringsForms(tr: Transaction, known: KnownPages | null): boolean {
  let found = false;
  const doc = tr.newDoc;
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    if (!found) found = mayHoldBrokenLinks(doc.sliceString(Math.max(0, fromB - FORM_REACH), Math.min(doc.length, toB + FORM_REACH)), known);
  });
  return found;
}

const theme = EditorView.baseTheme({
  '.cm-wx-broken-link': {
    // Longhands: WebKitGTK drops a text-decoration shorthand that names a style or a colour.
    textDecorationLine: 'underline',
    textDecorationStyle: 'wavy',
    textDecorationColor: 'var(--danger, #e5534b)',
    textDecorationThickness: '1px',
    textUnderlineOffset: '.25em',
  },
});

/// A field of broken-link marks against the site's pages as they are now (the host renews it
/// when the notes index reloads); null: no notes, so only anchors are tested.
export function brokenLinkMarks(known: KnownPages | null): Extension {
  const field = StateField.define<Marks>({
    create: (state) => marks(state.doc, known),
    update: (value, tr) => {
      if (!tr.docChanged) return value;
      if (!value.forms && !bringsForms(tr, known)) return value;
      return marks(tr.state.doc, known);
    },
    provide: (f) => EditorView.decorations.from(f, (m) => m.set),
  });
  return [field, theme];
}

/// The marks against the open site's pages as they are now; with no notes, only anchors are
/// tested.
export function siteBrokenLinkMarks(): Extension {
  return brokenLinkMarks(app.notesIndex.length > 0 ? knownPageAddresses() : null);
}
