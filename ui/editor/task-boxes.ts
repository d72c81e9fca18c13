// Task-list markers as checkboxes; a done item's text is struck through. A press on a box flips
// the one character between its brackets and leaves the cursor where it was. Reading mode draws
// the boxes but never changes the note.

import { syntaxTree } from '@codemirror/language';
import { EditorState, type Extension, type Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { selectionTouches } from './touch';

class TaskBoxWidget extends WidgetType {
  constructor(readonly checked: boolean) {
    super();
  }
  eq(other: TaskBoxWidget) {
    return other.checked === this.checked;
  }
  toDOM(view: EditorView) {
    const box = document.createElement('span');
    box.className = this.checked ? 'wx-task-checkbox wx-checked' : 'wx-task-checkbox';
    box.setAttribute('role', 'checkbox');
    box.setAttribute('aria-checked', String(this.checked));
    box.addEventListener('mousedown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      toggleTaskAt(view, box);
    });
    return box;
  }
  ignoreEvent() {
    return true;
  }
}

function toggleTaskAt(view: EditorView, box: HTMLElement) {
  if (view.state.facet(EditorState.readOnly)) return;
  let pos: number;
  try {
    pos = view.posAtDOM(box);
  } catch {
    return;
  }
  const doc = view.state.doc;
  if (doc.sliceString(pos, pos + 1) !== '[') return;
  const inner = doc.sliceString(pos + 1, pos + 2);
  if (inner !== ' ' && inner !== 'x' && inner !== 'X') return;
  view.dispatch({ changes: { from: pos + 1, to: pos + 2, insert: inner === ' ' ? 'x' : ' ' }, userEvent: 'input.toggletask' });
}

const done = Decoration.mark({ class: 'wx-task-done' });

function build(view: EditorView): DecorationSet {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges)
    syntaxTree(state).iterate({
      from,
      to,
      enter: (n) => {
        if (n.name !== 'TaskMarker') return;
        const marker = state.sliceDoc(n.from, n.to);
        if (marker !== '[ ]' && marker !== '[x]' && marker !== '[X]') return;
        const checked = marker !== '[ ]';
        const line = state.doc.lineAt(n.from);
        if (checked) {
          const textFrom = state.sliceDoc(n.to, n.to + 1) === ' ' ? n.to + 1 : n.to;
          if (textFrom < line.to) out.push(done.range(textFrom, line.to));
        }
        if (selectionTouches(state.selection, line.from, line.to)) return;
        const before = state.sliceDoc(line.from, n.from);
        const mark = /([-*+])(\s+)$/.exec(before);
        if (mark) out.push(Decoration.replace({}).range(n.from - mark[0].length, n.from));
        out.push(Decoration.replace({ widget: new TaskBoxWidget(checked) }).range(n.from, n.to));
      },
    });
  return Decoration.set(out, true);
}

const theme = EditorView.baseTheme({
  '.wx-task-checkbox': {
    display: 'inline-block',
    boxSizing: 'border-box',
    width: '1em',
    height: '1em',
    border: '1px solid var(--border)',
    borderRadius: '3px',
    verticalAlign: '-.15em',
    marginRight: '.35em',
    cursor: 'pointer',
    position: 'relative',
  },
  '.wx-task-checkbox.wx-checked': { background: 'var(--accent)', borderColor: 'var(--accent)' },
  '.wx-task-checkbox.wx-checked::after': {
    content: '""',
    position: 'absolute',
    left: '.3em',
    top: '.1em',
    width: '.25em',
    height: '.5em',
    border: 'solid var(--accent-contrast)',
    borderWidth: '0 2px 2px 0',
    transform: 'rotate(45deg)',
  },
  '.cm-reading .wx-task-checkbox': { cursor: 'default' },
  '.wx-task-done': { color: 'var(--text-faint)', textDecoration: 'line-through' },
});

const plugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = build(view);
    }
    update(u: ViewUpdate) {
      if (u.docChanged || u.viewportChanged || u.selectionSet || syntaxTree(u.startState) !== syntaxTree(u.state))
        this.decorations = build(u.view);
    }
  },
  { decorations: (p) => p.decorations },
);

export const taskBoxPlugin: Extension = [plugin, theme];
