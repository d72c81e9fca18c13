// The highlight style of Markdown text: classes for headings, code, links, quotes, syntax marks
// and list marks (the stylesheet colours them), weights and styles for emphasis.

import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags as t } from '@lezer/highlight';

export const markdownHighlightStyle = HighlightStyle.define([
  { tag: [t.heading1, t.heading2, t.heading3, t.heading4, t.heading5, t.heading6], class: 'cm-hd' },
  { tag: t.strong, fontWeight: '700' },
  { tag: t.emphasis, fontStyle: 'italic' },
  { tag: t.strikethrough, textDecoration: 'line-through', opacity: '0.75' },
  { tag: t.monospace, class: 'cm-inline-code' },
  { tag: t.link, class: 'cm-md-linktext' },
  { tag: t.url, class: 'cm-md-url' },
  { tag: t.quote, class: 'cm-quote-text' },
  { tag: [t.processingInstruction, t.meta, t.contentSeparator], class: 'cm-syntax' },
  { tag: t.list, class: 'cm-list-mark' },
]);

export const markdownHighlighting = syntaxHighlighting(markdownHighlightStyle);
