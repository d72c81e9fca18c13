// The editor's base theme: sizes, fonts and colours from the theme variables, and the find bar's
// rules.

import { EditorView } from '@codemirror/view';

export const editorBaseTheme = EditorView.theme(
  {
    '&': {
      height: '100%',
      fontSize: 'var(--editor-font-size, 15.5px)',
      backgroundColor: 'transparent',
      color: 'var(--text)',
    },
    '.cm-scroller': {
      fontFamily:
        'var(--editor-font-family, Segoe UI, -apple-system, BlinkMacSystemFont, Inter, system-ui, Cantarell, Ubuntu, Noto Sans, DejaVu Sans, Liberation Sans, sans-serif)',
      lineHeight: 'var(--editor-line-height, 1.7)',
      overflow: 'auto',
      // The bottom padding lets the last line scroll up.
      padding: '2.4rem 2rem 40vh 2rem',
    },
    '.cm-content': {
      maxWidth: 'calc(var(--editor-measure, 44rem) - 4rem)',
      margin: '0 auto',
      padding: '0',
      caretColor: 'var(--text)',
    },
    '&.cm-focused': { outline: 'none' },
    '.cm-cursor, .cm-dropCursor': { borderLeft: '1.2px solid var(--text)' },
    '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection':
      { backgroundColor: 'var(--selection) !important' },
    '.cm-line': { padding: '0' },
    '.cm-activeLine': { backgroundColor: 'rgba(var(--ink-rgb, 214, 197, 164), 0.045)', borderRadius: '3px' },
    '.cm-placeholder': { color: 'var(--text-faint)' },
    '.cm-panels': { backgroundColor: 'var(--bg-2)', color: 'var(--text)', border: 'none', font: 'inherit' },
    '.cm-panels.cm-panels-top': { borderBottom: '1px solid var(--border)' },
    '.cm-panels.cm-panels-bottom': { borderTop: '1px solid var(--border)' },
    '.cm-searchMatch': { backgroundColor: 'var(--search-match)', borderRadius: '2px' },
    '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: 'var(--search-match-sel)' },
    '.cm-selectionMatch': { backgroundColor: 'rgba(124, 136, 255, 0.14)', borderRadius: '2px' },

    '.wx-find': { display: 'flex', flexDirection: 'column', gap: '6px', padding: '7px 10px' },
    '.wx-find-row': { display: 'flex', alignItems: 'center', gap: '4px', minWidth: '0' },
    '.wx-find-row[hidden]': { display: 'none' },
    '.wx-find-input': {
      flex: '0 1 17rem',
      minWidth: '8rem',
      padding: '4px 8px',
      fontSize: '13px',
      fontFamily: 'inherit',
      backgroundColor: 'var(--bg-0)',
      color: 'var(--text)',
      border: '1px solid var(--border)',
      borderRadius: '6px',
      outline: 'none',
    },
    '.wx-find-input:focus': { borderColor: 'var(--accent)' },
    '.wx-find-replace .wx-find-input': { flexBasis: '17rem' },
    '.wx-find-count': {
      minWidth: '5.5rem',
      padding: '0 6px',
      fontSize: '12px',
      color: 'var(--text-dim)',
      whiteSpace: 'nowrap',
      fontVariantNumeric: 'tabular-nums',
    },
    '.wx-find-count.none': { color: 'var(--danger)' },
    '.wx-find-btn': {
      height: '26px',
      minWidth: '26px',
      padding: '0 6px',
      fontSize: '12.5px',
      fontFamily: 'inherit',
      lineHeight: '1',
      color: 'var(--text-dim)',
      background: 'transparent',
      border: '1px solid transparent',
      borderRadius: '6px',
      cursor: 'pointer',
      whiteSpace: 'nowrap',
    },
    '.wx-find-btn:hover': { backgroundColor: 'var(--bg-hover)', color: 'var(--text)' },
    '.wx-find-btn:active': { backgroundColor: 'var(--bg-pressed)' },
    '.wx-find-btn.on': {
      color: 'var(--accent)',
      borderColor: 'color-mix(in srgb, var(--accent) 45%, transparent)',
      backgroundColor: 'color-mix(in srgb, var(--accent) 12%, transparent)',
    },
    '.wx-find-toggle': { fontFamily: 'var(--font-mono, ui-monospace, monospace)', fontSize: '12px' },
    '.wx-find-word': { textDecoration: 'underline', textUnderlineOffset: '3px' },
    '.wx-find-nav': { fontSize: '14px' },
    '.wx-find-text': { border: '1px solid var(--border)' },
    '.wx-find-close': { marginLeft: 'auto', fontSize: '17px', color: 'var(--text-faint)' },
  },
  { dark: true },
);
