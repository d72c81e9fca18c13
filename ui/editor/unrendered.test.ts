import { describe, expect, it } from 'vitest';
import { EditorState, Text } from '@codemirror/state';
import { Decoration, EditorView } from '@codemirror/view';
import { dialectFeatures, type DialectFeature, type SiteDialect } from '../core/dialect/features';
import { findUnrenderedSyntax, unrenderedMarksField, unrenderedTitle } from './unrendered';
import { firstDivergence, generatedDoc, seeded } from './testing/generated-edits';

const marked = (text: string, off: DialectFeature[]) =>
  findUnrenderedSyntax(Text.of(text.split('\n')), new Set(off)).map((i) => (i.line ? `line@${i.from}` : text.slice(i.from, i.to)));

describe('findUnrenderedSyntax', () => {
  it.each<[string, DialectFeature[], string[]]>([
    ['a $x^2$ b', ['math'], ['$x^2$']],
    ['costs $5 and $10 now', ['math'], []],
    ['not \\$x^2$ here', ['math'], []],
    ['top\n$$\nx+1\n$$\nend', ['math'], ['$$\nx+1\n$$']],
    ['`[[a]]` and\n```\n[[b]]\n```', ['wikilinks'], []],
    ['[[a]](b) x', ['wikilinks'], []],
    ['[[a]] and ![[b]]', ['wikilinks'], ['[[a]]']],
    ['[[a]] and ![[b]]', ['embeds'], ['![[b]]']],
    ['see ![v](clip.mp4) and ![i](a.png)', ['embeds'], ['![v](clip.mp4)']],
    ['==x== and === no', ['highlights'], ['==x==']],
    ['> [!note]+ Title', ['callouts'], ['[!note]+']],
    [':::note\nbody\n:::', ['directives'], [':::note']],
    ['## Title {#id}', ['headingIds'], ['{#id}']],
    ['a %%hidden%% b', ['comments'], ['%%hidden%%']],
    ['x\n```mermaid\ngraph TD\n```', ['mermaid'], ['line@2']],
    ['---\ntitle: $x^2$\n---\nbody', ['math'], []],
    ['a $x^2$ [[b]]', [], []],
    // A fence's line with an info string is code, not its end.
    ['```\n```js\n## H {#x} %%c%%\n```\n## I {#y}', ['headingIds', 'comments'], ['{#y}']],
  ])('%j with %j off', (text, off, want) => expect(marked(text, off)).toEqual(want));
});

it('words the directive title after the note', () => {
  const features = Object.fromEntries(dialectFeatures.map((f) => [f, { renders: false, via: [] }])) as unknown as SiteDialect['features'];
  const dialect = { processor: 'satteri', astroMajor: 7, features, imageGrid: null, mermaidRenderer: 'mermaid' } as SiteDialect;
  expect(unrenderedTitle('directives', dialect)).toBe(
    "Your site has no plugin for ::: blocks, so it shows the colons as text. If Wexa has this wrong, correct it in Settings > Content.",
  );
  dialect.features.directives = { renders: false, via: [], note: 'dropped' };
  expect(unrenderedTitle('directives', dialect)).toMatch(/^Your site reads ::: blocks but has no plugin to show them, so this block is left off the page\. If/);
});

describe('unrenderedMarksField', () => {
  const features = Object.fromEntries(dialectFeatures.map((f) => [f, { renders: !['highlights', 'wikilinks', 'headingIds'].includes(f), via: [] }]));
  const dialect = { processor: 'unified', astroMajor: 5, features, imageGrid: null, mermaidRenderer: 'mermaid' } as unknown as SiteDialect;
  const marksOf = (state: EditorState) => {
    const out: string[] = [];
    for (const source of state.facet(EditorView.decorations))
      (typeof source === 'function' ? Decoration.none : source).between(0, state.doc.length, (a, b) => void out.push(`${a}-${b}`));
    return out;
  };

  it('typing within one line gives the marks a full scan gives', () => {
    const doc = '---\ntitle: ==t==\n---\nA ==b== c [[d]]\n```\n==in code==\n```\n## H {#x}\n%%\n==in comment==\n%%\nplain line';
    let state = EditorState.create({ doc, extensions: unrenderedMarksField(dialect) });
    const edits: [string, string][] = [
      ['A ==b', 'A ==bb'],
      ['==in code', '==in code ==x=='],
      ['plain line', 'plain ==line=='],
      ['title: ', 'title: x '],
      ['## H', '## Head'],
      ['==in comment', '==in [[comment]]'],
    ];
    for (const [find, replace] of edits) {
      const at = state.doc.toString().indexOf(find);
      state = state.update({ changes: { from: at, to: at + find.length, insert: replace } }).state;
      const fresh = EditorState.create({ doc: state.doc, extensions: unrenderedMarksField(dialect) });
      expect(marksOf(state), replace).toEqual(marksOf(fresh));
      expect(marksOf(state).length).toBeGreaterThan(3);
    }
  });
  // A blank line's mask is blank in code and out of it: the line above it with text tells.
  it('typing on a blank line gives the marks a full scan gives, in code and out of it', () => {
    const doc = '---\ntitle: x\n\n---\nwords\n\n```\n\ncode\n\n```\n\n`all code`\n\n~~~\n\n`a span in code`\n\n~~~\n';
    // Each blank line of the note, the last one included, by the line number it has.
    const blanks = doc.split('\n').flatMap((l, i) => (l === '' ? [i + 1] : []));
    expect(blanks.length).toBeGreaterThan(8);
    for (const n of blanks)
      for (const insert of ['==a==', '[[w]]', 'x']) {
        let state = EditorState.create({ doc, extensions: unrenderedMarksField(dialect) });
        state = state.update({ changes: { from: state.doc.line(n).from, insert } }).state;
        const fresh = EditorState.create({ doc: state.doc, extensions: unrenderedMarksField(dialect) });
        expect(marksOf(state), `line ${n}, ${insert}`).toEqual(marksOf(fresh));
      }
  });

  // Lines with code spans, strikethrough and fences, typed into with the characters that make or
  // break them: the kept marks must be the ones a fresh scan finds.
  const fragments = [
    'A ==b== with `code` and ~~struck~~ [[w]]',
    '`==all code==`',
    '`` a ` b `` ==c==',
    '```\n==in `code`==\n```',
    '~~~\n[[w]] ~still~\n~~~',
    '  ```js',
    '## H `x` {#id}',
    '> [!note] `t` ==u==',
    ':::tip `a`',
    'plain words',
    '---',
    '',
  ];
  const inserts = ['a', 'word ', ' ', '`', '``', '~', '~~', '==', '[[', ']]', '-', '\n', '```', '{#z}'];
  it('keeps the marks a fresh scan finds through generated edits', () => {
    for (let seed = 1; seed <= 40; seed++) {
      const r = seeded(seed);
      const doc = (r.int(2) ? '---\ntitle: ==x==\n---\n' : '') + generatedDoc(r, fragments, 30);
      expect(firstDivergence(doc, unrenderedMarksField(dialect), r, 60, inserts), `seed ${seed}`).toBeNull();
    }
  });
});
