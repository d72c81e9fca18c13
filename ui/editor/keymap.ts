import { EditorView, keymap, type Command, type KeyBinding } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import { defaultKeymap, historyKeymap, indentWithTab } from '@codemirror/commands';
import { searchKeymap } from '@codemirror/search';
import { markdownKeymap } from '@codemirror/lang-markdown';
import { listEnter as listEnterCommand, listIndent } from './list-keys';

/// Who gets a key that the editor library binds by default and the app also uses: "app" leaves
/// the binding out so the key reaches the window's hotkeys; "editor" keeps it while the editor
/// has focus; "editor without Shift" keeps it only for the unshifted key.
export type KeyDecision = 'app' | 'editor' | 'editor without Shift';

export type SharedKey = {
  /// The binding's key as the editor library writes it (its Linux form where it has one).
  binding: string;
  /// The app key it meets.
  hotkey: string;
  notes: KeyDecision;
  textFiles: KeyDecision;
  why: string;
};

/// Every default binding of the editor library that meets one of the app's keys, decided.
export const sharedKeys: readonly SharedKey[] = [
  { binding: 'Alt-ArrowLeft', hotkey: 'Alt+ArrowLeft', notes: 'app', textFiles: 'app', why: 'walks back through the visited files' },
  { binding: 'Alt-ArrowRight', hotkey: 'Alt+ArrowRight', notes: 'app', textFiles: 'app', why: 'walks forward through the visited files' },
  { binding: 'Ctrl-m', hotkey: 'Ctrl+Shift+M', notes: 'app', textFiles: 'app', why: 'the theme toggle; the library reads a shifted letter without Shift too' },
  { binding: 'Shift-Mod-k', hotkey: 'Ctrl+Shift+K', notes: 'app', textFiles: 'app', why: 'kept free for the app, not a line delete' },
  { binding: 'Mod-/', hotkey: 'Ctrl+/', notes: 'app', textFiles: 'editor', why: 'toggles a %% comment in notes; a code comment in text files' },
  { binding: 'Mod-Enter', hotkey: 'Ctrl+Enter', notes: 'app', textFiles: 'editor', why: 'kept free for the app in notes; a blank line below in text files' },
  { binding: 'Mod-f', hotkey: 'Ctrl+F', notes: 'app', textFiles: 'app', why: "opens the app's find bar" },
  { binding: 'Mod-f', hotkey: 'Ctrl+Shift+F', notes: 'app', textFiles: 'app', why: 'find and replace across the site; the library would read it as Ctrl+F' },
  { binding: 'Ctrl-m', hotkey: 'Ctrl+M', notes: 'app', textFiles: 'app', why: 'toggles the dashboard' },
  { binding: 'Mod-d', hotkey: 'Ctrl+D', notes: 'app', textFiles: 'app', why: 'deletes the paragraph' },
  { binding: 'Mod-d', hotkey: 'Ctrl+Shift+D', notes: 'app', textFiles: 'app', why: 'opens a terminal; the library reads a shifted letter without Shift too' },
  { binding: 'Ctrl-Shift-z', hotkey: 'Ctrl+Shift+Z', notes: 'app', textFiles: 'app', why: 'zen mode; Ctrl+Y stays redo' },
  {
    binding: 'Mod-a',
    hotkey: 'Ctrl+Shift+A',
    notes: 'editor without Shift',
    textFiles: 'editor without Shift',
    why: 'select all, but a shifted press is the SEO audit: the library would read Ctrl+Shift+A as Ctrl+A',
  },
  {
    binding: 'Mod-z',
    hotkey: 'Ctrl+Shift+Z',
    notes: 'editor without Shift',
    textFiles: 'editor without Shift',
    why: 'undo, but a shifted press is zen mode: the library would read Ctrl+Shift+Z as Ctrl+Z when the letter comes lower-case',
  },
];

type Stack = 'notes' | 'textFiles';

const keyOf = (b: KeyBinding) => b.linux ?? b.key;
const decided = (stack: Stack, decision: KeyDecision) =>
  new Set(sharedKeys.filter((k) => k[stack] === decision).map((k) => k.binding));

// Whether the key press being handled holds Shift: observers run before the keymap.
let shiftHeld = false;
const shiftWatch = EditorView.domEventObservers({
  keydown: (e) => {
    shiftHeld = e.shiftKey;
  },
});

const unshifted =
  (run: Command): Command =>
  (view) =>
    !shiftHeld && run(view);

function decide(bindings: readonly KeyBinding[], stack: Stack): KeyBinding[] {
  const app = decided(stack, 'app');
  const onlyUnshifted = decided(stack, 'editor without Shift');
  return bindings.flatMap((b) => {
    const key = keyOf(b);
    if (key === undefined) return [b];
    if (app.has(key)) return [];
    if (!onlyUnshifted.has(key) || !b.run) return [b];
    // No preventDefault: a shifted press that the binding declines must reach the window.
    return [{ ...b, run: unshifted(b.run), preventDefault: false }];
  });
}

/// List-aware Enter and Tab of lists.
const listEnter: KeyBinding[] = [{ key: 'Enter', run: listEnterCommand }];
const listTab: KeyBinding[] = [
  { key: 'Tab', run: listIndent(true) },
  { key: 'Shift-Tab', run: listIndent(false) },
];

/// The keys of a Markdown note, in precedence order.
export function markdownKeys(): Extension {
  return [
    shiftWatch,
    keymap.of([
      ...listEnter,
      ...markdownKeymap.filter((b) => b.key === 'Enter'),
      ...decide(defaultKeymap, 'notes'),
      ...decide(historyKeymap, 'notes'),
      ...decide(searchKeymap, 'notes'),
      ...listTab,
      indentWithTab,
    ]),
  ];
}

/// The keys of a text file (code, data): Ctrl+Enter and Ctrl+/ stay.
export function textFileKeys(): Extension {
  return [
    shiftWatch,
    keymap.of([
      ...decide(defaultKeymap, 'textFiles'),
      ...decide(historyKeymap, 'textFiles'),
      ...decide(searchKeymap, 'textFiles'),
      indentWithTab,
    ]),
  ];
}
