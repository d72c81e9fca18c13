import { keymap, type KeyBinding } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import { defaultKeymap, historyKeymap, indentWithTab } from '@codemirror/commands';
import { searchKeymap } from '@codemirror/search';
import { markdownKeymap } from '@codemirror/lang-markdown';
import { listEnter as listEnterCommand, listIndent } from './list-keys';

// Bindings left out so the keys reach the app's own commands: Alt+Left/Right walk the visited
// files, Ctrl+Shift+Z is zen mode, Ctrl+F opens the app's find bar, Ctrl+D and Ctrl+/ are note
// commands. In text files Ctrl+Enter and Ctrl+/ keep their editing meaning.
const takenInNotes = new Set(['Ctrl-m', 'Shift-Mod-k', 'Mod-/', 'Mod-Enter', 'Alt-ArrowLeft', 'Alt-ArrowRight']);
const takenInTextFiles = new Set(['Ctrl-m', 'Shift-Mod-k', 'Alt-ArrowLeft', 'Alt-ArrowRight']);
const takenFromSearch = new Set(['Mod-f', 'Mod-d']);

const without = (bindings: readonly KeyBinding[], taken: Set<string>) =>
  bindings.filter((b) => b.key === undefined || !taken.has(b.key));

// The history keymap's Linux-only redo binding has no `key`, only `linux`.
const history = historyKeymap.filter((b) => b.linux !== 'Ctrl-Shift-z');
const search = without(searchKeymap, takenFromSearch);

/// List-aware Enter and Tab of lists.
const listEnter: KeyBinding[] = [{ key: 'Enter', run: listEnterCommand }];
const listTab: KeyBinding[] = [
  { key: 'Tab', run: listIndent(true) },
  { key: 'Shift-Tab', run: listIndent(false) },
];

/// The keys of a Markdown note, in precedence order.
export function markdownKeys(): Extension {
  return keymap.of([
    ...listEnter,
    ...markdownKeymap.filter((b) => b.key === 'Enter'),
    ...without(defaultKeymap, takenInNotes),
    ...history,
    ...search,
    ...listTab,
    indentWithTab,
  ]);
}

/// The keys of a text file (code, data): Ctrl+Enter and Ctrl+/ stay.
export function textFileKeys(): Extension {
  return keymap.of([...without(defaultKeymap, takenInTextFiles), ...history, ...search, indentWithTab]);
}
