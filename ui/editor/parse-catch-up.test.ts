// @vitest-environment jsdom
// Scrolls past the parsed part of a long note: a jump parses ahead of itself, a short scroll of a
// screen the tree has fallen behind leaves it to the background parser.
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { farJumpParsing } from './parse-catch-up';
import { parseStoppingClock } from './testing/generated-edits';

describe('parsing ahead of scrolls', () => {
  it('parses ahead of a jump past the tree, but not of a short scroll whose screen was past it already', () => {
    const text = Array.from({ length: 1200 }, (_, i) => `## Heading ${i}\n\nA paragraph with **bold** words ${i}.`).join('\n\n');
    const parent = document.createElement('div');
    document.body.appendChild(parent);
    // Each parse gets the steps allowed before it, so the tree stops where the test says.
    const clock = parseStoppingClock(5);
    try {
      const view = new EditorView({ state: EditorState.create({ doc: text, extensions: [markdown({ base: markdownLanguage }), farJumpParsing()] }), parent });
      // No layout here: the scroller's size and position are the ones the test gives it.
      Object.defineProperty(view.scrollDOM, 'clientHeight', { value: 300 });
      Object.defineProperty(view.scrollDOM, 'scrollTop', { value: 0, writable: true });
      const parsed = () => syntaxTree(view.state).length;
      const scrollTo = (top: number) => {
        clock.allow(1e9);
        view.scrollDOM.scrollTop = top;
        view.scrollDOM.dispatchEvent(new Event('scroll'));
      };
      expect(parsed()).toBeLessThan(text.length / 2);
      const end = view.contentHeight;
      scrollTo(end);
      expect(parsed(), 'a jump to the end').toBe(text.length);
      // The tree falls behind the screen, as when the note is parsed again: new text leaves
      // nothing of the last tree to reuse.
      clock.allow(2);
      view.dispatch({ changes: { from: 0, to: text.length, insert: text.replaceAll('bold', 'BOLD') } });
      expect(parsed()).toBeLessThan(text.length / 2);
      scrollTo(end + 20);
      expect(parsed(), 'a short scroll at the end').toBeLessThan(text.length / 2);
      scrollTo(end - 2000);
      expect(parsed(), 'a jump of several screens').toBe(text.length);
      view.destroy();
    } finally {
      clock.restore();
      parent.remove();
    }
  });
});
