// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { findDirectiveBlocks } from './directives';
import { liveLineClasses } from './line-classes';

describe('box line classes', () => {
  it('every drawn line of a box has its classes, boxes reaching into the viewport from above included, through keys in its paragraphs', () => {
    const lines: string[] = [];
    for (let i = 0; i < 300; i++) lines.push(`:::note[Box ${i}]`, ...Array.from({ length: i % 7 }, (_, j) => `body ${j}`), ':::', '', 'between', '');
    const text = lines.join('\n');
    let state = EditorState.create({ doc: text, extensions: [markdown({ base: markdownLanguage }), liveLineClasses(null)] });
    ensureSyntaxTree(state, state.doc.length, 10_000);
    state = state.update({}).state;
    const parent = document.createElement('div');
    document.body.appendChild(parent);
    const view = new EditorView({ state, parent });
    // A key inside a paragraph moves the classes it kept; one that opens a box there, or adds a
    // line to a box, changes the classes of lines it did not touch.
    const middle = text.indexOf('between', Math.floor(text.length / 2));
    const steps: { anchor: number; insert?: string }[] = [
      { anchor: 0 },
      { anchor: middle },
      { anchor: middle, insert: 'x' },
      { anchor: middle, insert: ':::tip\n' },
      { anchor: middle + ':::tip\n'.length, insert: 'more\n' },
      { anchor: text.indexOf('body 0', middle), insert: 'y\n' },
      { anchor: text.length },
    ];
    for (const { anchor, insert } of steps) {
      if (insert) view.dispatch({ changes: { from: anchor, insert }, selection: { anchor: anchor + insert.length } });
      else view.dispatch({ selection: { anchor }, scrollIntoView: true });
      ensureSyntaxTree(view.state, view.state.doc.length, 10_000);
      view.dispatch({});
      const want = new Map<number, string[]>();
      for (const b of findDirectiveBlocks(view.state))
        for (let n = b.head; n <= b.close; n++) {
          const names = ['cm-bq', 'cm-callout', `cm-callout-${b.type}`];
          if (n === b.head) names.push('cm-callout-head', 'cm-callout-first');
          if (n === Math.max(b.head, b.close - 1)) names.push('cm-callout-last');
          want.set(n, names);
        }
      let checked = 0;
      for (const el of view.contentDOM.querySelectorAll<HTMLElement>('.cm-line')) {
        const n = view.state.doc.lineAt(view.posAtDOM(el)).number;
        const classes = el.className.split(/\s+/).filter((c) => c.startsWith('cm-bq') || c.startsWith('cm-callout'));
        expect(new Set(classes), `line ${n}`).toEqual(new Set(want.get(n) ?? []));
        checked++;
      }
      expect(checked).toBeGreaterThan(3);
      // The viewport holds a part of the note, so boxes outside it exist.
      expect(view.viewport.to - view.viewport.from).toBeLessThan(text.length / 2);
    }
    view.destroy();
    parent.remove();
  });
});
