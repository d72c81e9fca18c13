// @vitest-environment jsdom
// The visible-range plugins whose walks were narrowed or whose decorations are shared, held
// against the plain builds they replaced over the same view: the same tree, selection and visible ranges, after seeded edits,
// cursor moves, folds and scrolls, on every fixture note and on generated notes.
import { describe, expect, it, vi } from 'vitest';
import { EditorState, type Extension, type Range, type StateField } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet, type ViewPlugin } from '@codemirror/view';
import { ensureSyntaxTree, foldAll, foldEffect, syntaxTree, unfoldAll } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { headingFolds } from './folds';
import { collectHiddenMarks, markHidingPlugin } from './mark-hiding';
import { externalIcons, externalLinkIconPlugin } from './external-icons';
import { overlapsCodePlace } from './code-places';
import { RangeSetBuilder } from '@codemirror/state';
import { lineClassLists, liveLineClasses } from './line-classes';
import { highlightDecorations, highlightMarks, highlightPlugin } from './highlights';
import { wikilinkDecorations, wikilinkPlugin } from './wikilinks';
import { mdxMarkdown, mdxSyntax } from './mdx-syntax';
import { languages as codeLanguages } from '@codemirror/language-data';
import { parsedTo } from './tree-spans';
import { markdownStoppingAtBlocks } from './block-stops';
import { inlineExtras, inlineExtrasPlugin } from './inline-extras';
import { htmlDecorationsFrom, htmlNodes, inlineHtml, inlineHtmlField } from './inline-html';
import { calloutDecorations, calloutsDrawnFrom, calloutsExtension } from './callouts';
import { chipsDrawnFrom, chipsField } from './mdx-chips';
import { stripDrawnFrom, stripField } from './mdx-imports';
import { checkMarks, mdxChecksPlugin } from './mdx-checks';
import type { Component } from './components';
import { markdownHighlighter, markdownHighlighting, markdownHighlightStyle } from './highlight';
import { diagramField, diagramsDrawnFrom } from './diagrams';
import { blockMath, inlineMath, inlineMathDrawnFrom, mathBlocksDrawnFrom } from './math';
import { imagesDrawnFrom, inlineImages } from './inline-images';
import { imageRowsOf } from './image-picking';
import { build_embed_decorations, embed_extension } from './embeds/placement';
import type { EmbedContext, ImageContext } from './media/contexts';
import { defaultImageGridRules } from '../core/dialect/image-grid-rules';
import { highlightTree } from '@lezer/highlight';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { generatedDoc, generatedEdit, parseStoppingClock, seeded, settled, type Random } from './testing/generated-edits';

// `widgets`: with what each widget holds (its own fields), not only its kind.
function listed(set: DecorationSet, widgets = false): string[] {
  const out: string[] = [];
  set.between(0, 1e9, (from, to, d) => {
    const { widget, ...spec } = d.spec as { widget?: object };
    out.push(`${from}-${to} ${JSON.stringify(spec)} ${widget ? widget.constructor.name : ''}${widget && widgets ? JSON.stringify(widget) : ''}`);
  });
  return out;
}

// Each range checked by its own walk: the plain answer the shared walks must give.
const plainCodeFilter = (state: EditorState, ranges: Range<Decoration>[]) => ranges.filter((r) => !overlapsCodePlace(state, r.from, r.to));

// Every top-level definition, walked node by node.
function plainTargets(state: EditorState): ReadonlyMap<string, string> {
  const out = new Map<string, string>();
  for (let n = syntaxTree(state).topNode.firstChild; n; n = n.nextSibling) {
    if (n.name !== 'LinkReference') continue;
    const label = n.getChild('LinkLabel');
    const url = n.getChild('URL');
    if (!label || !url) continue;
    const key = state.sliceDoc(label.from + 1, label.to - 1).trim().toLowerCase();
    if (!out.has(key)) out.set(key, state.sliceDoc(url.from, url.to));
  }
  return out;
}

// The decorations of a plugin installed as a plain extension.
const decorationsOf = (view: EditorView, plugin: Extension) => (view.plugin(plugin as ViewPlugin<never>) as unknown as { decorations: DecorationSet }).decorations;

type Case = {
  name: string;
  extension: Extension;
  kept: (view: EditorView) => DecorationSet;
  plain: (view: EditorView) => DecorationSet;
  /// Only what lies in the visible ranges is compared: the line classes cover the whole viewport,
  /// folded text included, a viewport that grows only into folded text is no update, and what
  /// an edit leaves of a set outside them is never drawn.
  visibleOnly?: boolean;
  /// Whether what the widgets hold is compared too (their picture rows, diagram sources).
  widgets?: boolean;
  /// Marks compared by the class of each visible character (see `cutToVisible`): a mark kept
  /// from a build over other visible ranges reaches past the ones now, or meets one of its class
  /// there. Only once the parse has reached the viewport's end: until then the classes drawn last
  /// move with the text, as the library's highlighter keeps them.
  classes?: boolean;
};

function visibleOnly(view: EditorView, set: DecorationSet): DecorationSet {
  return set.update({ filter: (from) => view.visibleRanges.some((r) => r.from <= from && from <= r.to) });
}

// Marks cut to the visible ranges, two of one class that meet joined: the class each visible
// character is drawn with.
function cutToVisible(view: EditorView, set: DecorationSet): DecorationSet {
  const pieces: { from: number; to: number; value: Decoration }[] = [];
  set.between(0, view.state.doc.length, (from, to, value) => {
    for (const r of view.visibleRanges) {
      const [a, b] = [Math.max(from, r.from), Math.min(to, r.to)];
      if (a >= b) continue;
      const last = pieces[pieces.length - 1];
      if (last && last.to === a && last.value.eq(value)) last.to = b;
      else pieces.push({ from: a, to: b, value });
    }
  });
  return Decoration.set(pieces.map((p) => p.value.range(p.from, p.to)));
}
const markHiding = markHidingPlugin(null);
const lineClasses = liveLineClasses(null);
// Each line's classes from a walk into every paragraph, deduplicated and joined into a
// decoration of its own, and its text in the mark that keeps it from sizing plain lines.
function plainLineClasses(view: EditorView): DecorationSet {
  const lists = lineClassLists(view, true, null, true);
  const builder = new RangeSetBuilder<Decoration>();
  for (const at of [...lists.keys()].sort((a, b) => a - b)) {
    builder.add(at, at, Decoration.line({ class: [...new Set(lists.get(at))].join(' ') }));
    const end = view.state.doc.lineAt(at).to;
    if (end > at) builder.add(at, end, Decoration.mark({ class: 'cm-line-text' }));
  }
  return builder.finish();
}
// What the library's highlighter draws: the whole tree walked once per visible range.
function libraryHighlights(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges)
    highlightTree(syntaxTree(view.state), markdownHighlightStyle, (a, b, cls) => builder.add(a, b, Decoration.mark({ class: cls })), from, to);
  return builder.finish();
}
// A catalogue that knows one of the components the notes use.
const catalogue = () => [{ name: 'Card' }] as Component[];
const chips = chipsField(catalogue);
const checks = mdxChecksPlugin(catalogue);
const diagramOptions = { merman: false };
const diagrams = diagramField(diagramOptions);
// Pictures laid out as the site's grids, with wiki embeds, and vault media played in place.
const imageContext: ImageContext = {
  resolve: (src) => (src.startsWith('http') ? null : `/v/${src}`),
  load: () => Promise.reject(new Error('no files here')),
  wikiEmbeds: true,
  imageGrids: defaultImageGridRules(),
};
const embedContext: EmbedContext = { resolve: (target) => `/v/${target}`, load: () => Promise.reject(new Error('no files here')), markdownEmbeds: true };
// The embeds' field comes first in what their extension installs.
const embeds = embed_extension(() => embedContext) as [StateField<{ deco: DecorationSet }>, Extension];
const cases: Case[] = [
  {
    name: 'footnotes, rules and link directives',
    extension: inlineExtrasPlugin,
    kept: (view) => decorationsOf(view, inlineExtrasPlugin),
    plain: inlineExtras,
    visibleOnly: true,
  },
  {
    name: 'Markdown highlighting',
    extension: markdownHighlighting,
    kept: (view) => view.plugin(markdownHighlighter)!.decorations,
    plain: libraryHighlights,
    classes: true,
  },
  {
    name: 'mark hiding',
    extension: markHiding,
    kept: (view) => decorationsOf(view, markHiding),
    plain: (view) => collectHiddenMarks(view, null, plainCodeFilter),
    visibleOnly: true,
  },
  {
    name: 'external-link icons',
    extension: externalLinkIconPlugin,
    kept: (view) => decorationsOf(view, externalLinkIconPlugin),
    plain: (view) => externalIcons(view, plainTargets),
    visibleOnly: true,
  },
  {
    name: '==highlights==',
    extension: highlightPlugin,
    kept: (view) => view.plugin(highlightMarks)!.decorations,
    plain: highlightDecorations,
  },
  {
    name: 'wikilinks',
    extension: wikilinkPlugin,
    kept: (view) => view.plugin(wikilinkPlugin)!.decorations,
    plain: wikilinkDecorations,
  },
  // Fields over the whole note, built fresh from the same state (the HTML nodes' kept walk is
  // held against the plain walk in their own tests).
  {
    name: 'inline HTML',
    extension: inlineHtml(),
    kept: (view) => view.state.field(inlineHtmlField).decorations,
    plain: (view) => htmlDecorationsFrom(view.state, htmlNodes(view.state)),
  },
  {
    name: 'callouts',
    extension: calloutsExtension(),
    kept: (view) => view.state.field(calloutDecorations).decorations,
    plain: (view) => calloutsDrawnFrom(view.state),
  },
  {
    name: 'component chips',
    extension: chips,
    kept: (view) => view.state.field(chips).decorations,
    plain: (view) => chipsDrawnFrom(view.state, catalogue),
  },
  {
    name: 'import strip',
    extension: stripField,
    kept: (view) => view.state.field(stripField).decorations,
    plain: (view) => stripDrawnFrom(view.state),
  },
  {
    name: 'component checks',
    extension: checks,
    kept: (view) => decorationsOf(view, checks),
    plain: (view) => checkMarks(view.state, new Set(catalogue().map((c) => c.name))),
  },
  {
    name: 'diagrams',
    widgets: true,
    extension: diagrams,
    kept: (view) => view.state.field(diagrams).decorations,
    plain: (view) => diagramsDrawnFrom(view.state, diagramOptions),
  },
  {
    name: 'display math',
    widgets: true,
    extension: blockMath,
    kept: (view) => view.state.field(blockMath).decorations,
    plain: (view) => mathBlocksDrawnFrom(view.state),
  },
  {
    name: 'inline images',
    widgets: true,
    extension: inlineImages(() => imageContext),
    kept: (view) => imageRowsOf(view.state)!.deco,
    plain: (view) => imagesDrawnFrom(view.state, () => imageContext),
  },
  {
    name: 'embeds',
    widgets: true,
    extension: embeds,
    kept: (view) => view.state.field(embeds[0]).deco,
    plain: (view) => build_embed_decorations(view.state, () => embedContext).deco,
  },
  {
    name: 'inline math',
    widgets: true,
    extension: inlineMath,
    kept: (view) => decorationsOf(view, inlineMath),
    plain: inlineMathDrawnFrom,
    visibleOnly: true,
  },
  {
    name: 'line classes',
    extension: lineClasses,
    kept: (view) => decorationsOf(view, lineClasses),
    plain: plainLineClasses,
    visibleOnly: true,
  },
];

const languages = { md: markdown({ base: markdownLanguage }), mdx: markdown({ base: markdownLanguage, extensions: [mdxSyntax] }) };

function settle(view: EditorView) {
  const tree = ensureSyntaxTree(view.state, view.state.doc.length, 10_000);
  if (tree && tree !== syntaxTree(view.state)) view.dispatch({});
}

// One random step: an edit, an edit that also puts the cursor after it (as typing does) or
// anywhere, a cursor move, folds at random lines, all folded or none, or a scroll to a random
// place.
function step(view: EditorView, r: Random, inserts: readonly string[]) {
  const { doc } = view.state;
  switch (r.int(6)) {
    case 0:
      view.dispatch(generatedEdit(r, view.state, inserts));
      break;
    case 5: {
      const edit = generatedEdit(r, view.state, inserts);
      const tr = view.state.update(edit);
      let after = 0;
      tr.changes.iterChangedRanges((_fromA, _toA, _fromB, toB) => (after = toB));
      view.dispatch({ ...edit, selection: { anchor: r.int(2) ? after : r.int(tr.newDoc.length + 1) } });
      // Then a few keys typed at the cursor, the last one sometimes sending the cursor anywhere.
      for (let k = r.int(5); k > 0; k--) {
        const at = view.state.selection.main.head;
        const insert = inserts[r.int(inserts.length)];
        const away = k === 1 && r.int(2) === 0;
        view.dispatch({ changes: { from: at, insert }, selection: { anchor: away ? r.int(view.state.doc.length + 1) : at + insert.length } });
        settle(view);
      }
      break;
    }
    case 1:
      view.dispatch({ selection: { anchor: r.int(doc.length + 1) } });
      break;
    case 2: {
      const effects = [];
      for (let n = 1 + r.int(8); n < doc.lines; n += 2 + r.int(25)) {
        const last = Math.min(doc.lines, n + 1 + r.int(10));
        if (doc.line(last).to > doc.line(n).to) effects.push(foldEffect.of({ from: doc.line(n).to, to: doc.line(last).to }));
        n = last;
      }
      view.dispatch({ effects });
      break;
    }
    case 3:
      if (r.int(2)) foldAll(view);
      else unfoldAll(view);
      break;
    default:
      view.dispatch({ selection: { anchor: r.int(doc.length + 1) }, scrollIntoView: true });
  }
  settle(view);
}

function firstDifference(text: string, mdx: boolean, r: Random, steps: number, inserts: readonly string[]) {
  return firstDifferenceOver(text, mdx, steps, (view) => step(view, r, inserts));
}

function firstDifferenceOver(text: string, mdx: boolean, steps: number, next: (view: EditorView, step: number) => void) {
  const parent = document.createElement('div');
  document.body.appendChild(parent);
  const extensions = [mdx ? languages.mdx : languages.md, headingFolds(), ...cases.map((c) => c.extension)];
  const view = new EditorView({ state: EditorState.create({ doc: text, extensions }), parent });
  settle(view);
  let found: string | null = null;
  let drawn = 0;
  for (let s = 0; s <= steps && !found; s++) {
    if (s > 0) next(view, s - 1);
    for (const c of cases) {
      if (c.classes && syntaxTree(view.state).length < view.viewport.to) continue;
      const only = (set: DecorationSet) => (c.classes ? cutToVisible(view, set) : c.visibleOnly ? visibleOnly(view, set) : set);
      const kept = listed(only(c.kept(view)), c.widgets);
      const plain = listed(only(c.plain(view)), c.widgets);
      drawn += kept.length;
      if (kept.join('\n') !== plain.join('\n')) found = `${c.name} at step ${s}:\nkept  ${kept.join(' | ')}\nplain ${plain.join(' | ')}`;
    }
  }
  view.destroy();
  parent.remove();
  return { found, drawn };
}

// Types `insert` at `at`, the cursor after it or at `cursor`.
function type(view: EditorView, at: number, insert: string, cursor?: number) {
  view.dispatch({ changes: { from: at, insert }, selection: { anchor: cursor ?? at + insert.length } });
  settle(view);
}

const inserts = [':::', '$', '\n:::\n', '==', '=', '[[', ']]', '|', 'a', ' ', '\n', '`', '```', '**', '[', ']', '](', '(https://x.org)', ']: https://y.org', '# ', '> ', '- ', '~~~', '<div>', '\n\n', '<Aside />', '<Card />', '!', '![p](p.png)', 'mermaid', 'embed', '  ', '$$'];

// Lines of the generated notes.
const fragments = [
  '## Section',
  'A **bold** and *em* with `code` and [a link](https://example.com) and [ref][r] and [^1].',
  '[r]: https://example.org/ref',
  '[local]: ./page.md',
  '```js\nconst a = "**not bold**";\n```',
  '> quote with [x](http://a.b) and ~~s~~',
  '- item [y](/local)\n  - nested <https://auto.link>',
  '<div>**html**</div>',
  '',
  'Bare https://bare.example/path text.',
  '![img](pic.png) and [[Wiki]] and [[Page|Label]] and ==marked== text ==twice== here',
  '`==in code==` and `[[not a link]]` and ===three=== and == spaced ==',
  // Marks inside code places: quoted code, and links in component attributes of MDX notes.
  '> ```md\n> **not hidden** and [x](https://q.org)\n> ```',
  '<Card title="[x](https://in.attr)" /> and <Badge text="*b*" />',
  '{props.a ? "[y](https://expr.org)" : "**z**"}',
  // Boxes, callouts and headings: line classes that hang on lines around a paragraph.
  ':::note[Title]\nBoxed **text**\nmore of it\n:::',
  '> [!TIP]\n> A callout line',
  '# One\n\n## Two right under',
  'A footnote[^1] and :link[docs]{id=https://d.example} here.\n[^1]: The note.',
  // A changelog's lists with code spans and inline HTML, a folded callout and details.
  '- Fixes `a()` in the [router](https://r.org) &amp; more\n- Adds <kbd>K</kbd> to `b`\n  - nested `c`',
  '> [!warning]- Known issue\n> Its body\n> and more',
  '<details>\n<summary>Internal</summary>\n\n- Bumped `vite`\n\n</details>',
  // Diagrams, pictures and embeds, in paragraphs, lists and quotes: a key in a list moves them.
  '```mermaid\nflowchart LR\n  A --> B\n```',
  '- an item\n  ![listed](l.png) ![two](t.png)\n- another with `code`',
  '![a](a.png) ![b](b.png)\n![c](c.png)',
  '![clip](clip.mp4)',
  '```embed\nhttps://www.youtube.com/watch?v=abcdefghijk\n```',
  '- [ ] a task\n  ```embed\n  https://x.com/a/status/1\n  ```',
  '<iframe src="https://example.com/frame" height="120"></iframe>',
  '![[clip.mp4]] and ![[pic.png]]',
  // Display math, and a lone marker that pairs with one blocks away.
  '$$\n\\sum_k k^2\n$$',
  '- a formula $$x$$ in an item',
  '$$',
  // Inline math in paragraphs, lists, quotes and code, and dollars that are none.
  'Costs $5 and $x^2$ in a line, `$y$` in code and \\$z$ escaped.',
  '- an item with $a_1$\n  - nested $b$ and $$c$$\n- `$d$` and $e$',
  '> quoted $q$ and $',
  '<div>\n<!-- $h$ in a comment --> $i$\n</div>',
  // Imports, and components used in blocks and inline.
  "import { Card, Aside, Badge } from '~/components';",
  '<Card title="T">\nInside the **card**\n</Card>',
  'Words with <Aside /> inline and {props.n} here.',
];

// The fields that move what they drew over a key where the trees before and after it were
// parsed to the same point, each with its build from scratch over a state's own tree.
const stateFields: { name: string; kept: (s: EditorState) => DecorationSet; plain: (s: EditorState) => DecorationSet }[] = [
  { name: 'diagrams', kept: (s) => s.field(diagrams).decorations, plain: (s) => diagramsDrawnFrom(s, diagramOptions) },
  { name: 'inline images', kept: (s) => imageRowsOf(s)!.deco, plain: (s) => imagesDrawnFrom(s, () => imageContext) },
  { name: 'embeds', kept: (s) => s.field(embeds[0]).deco, plain: (s) => build_embed_decorations(s, () => embedContext).deco },
  { name: 'display math', kept: (s) => s.field(blockMath).decorations, plain: mathBlocksDrawnFrom },
];
const stateExtensions = () => [diagrams, inlineImages(() => imageContext), embeds, blockMath];

describe('narrowed visible-range walks', () => {
  it('draw what the plain walks draw on every fixture note', () => {
    let drawn = 0;
    for (const { path, text } of fixtureNotes()) {
      const { found, drawn: n } = firstDifference(text, /\.mdx$/.test(path), seeded(path.length), 4, inserts);
      expect(found, path).toBeNull();
      drawn += n;
    }
    expect(drawn).toBeGreaterThan(1000);
  }, 300_000);

  it('draw what the plain walks draw when a key in a paragraph sends the cursor onto drawn syntax elsewhere, and back', () => {
    const text = 'Plain words in a paragraph\nwith two lines.\n\nA footnote[^1], :link[docs]{id=https://d.example}, **bold**, [x](https://x.org) and `code`.\n\n[^1]: The note.';
    const typedAt = text.indexOf('words');
    const elsewhere = ['[^1]', ':link', 'bold', '[x]', 'code'];
    const { found } = firstDifferenceOver(text, false, elsewhere.length * 3, (view, n) => {
      const target = view.state.doc.toString().indexOf(elsewhere[Math.floor(n / 3)], 30) + 2;
      const at = typedAt;
      // A key in the paragraph with the cursor inside; the same key sending it onto the syntax;
      // a key there bringing it back.
      if (n % 3 === 0) view.dispatch({ changes: { from: at, insert: 'a' }, selection: { anchor: at + 2 } });
      else if (n % 3 === 1) view.dispatch({ changes: { from: at, insert: 'b' }, selection: { anchor: target + 1 } });
      else view.dispatch({ changes: { from: typedAt, insert: 'c' }, selection: { anchor: typedAt + 2 } });
      settle(view);
    });
    expect(found).toBeNull();
  });

  // The front matter's text is code. A line starting with "---" far below closes an unclosed
  // one, and every line above it turns into code; the key that makes it lies in a paragraph or a
  // list item that stays one.
  it('draw what the plain walks draw when a key in a block far below closes the front matter, and opens it again', () => {
    const start = '---\ntitle: **x** [t](https://t.org)\n\nA **bold** word, [x](https://x.org), $m$ and `c`.\n\n';
    for (const tail of ['Some words\nmore words', '- an item\n  more words']) {
      const lastLine = (view: EditorView) => view.state.doc.line(view.state.doc.lines).from;
      const keys: ((view: EditorView) => void)[] = [
        (view) => type(view, lastLine(view), '-'),
        (view) => type(view, lastLine(view), '-'),
        (view) => type(view, lastLine(view), '-'),
        (view) => {
          const at = lastLine(view);
          view.dispatch({ changes: { from: at, to: at + 1 }, selection: { anchor: at } });
          settle(view);
        },
      ];
      const { found } = firstDifferenceOver(start + tail, false, keys.length, (view, n) => keys[n](view));
      expect(found, tail).toBeNull();
    }
  });

  it('draw what the plain walks draw when keys in a paragraph of an MDX note touch a component or use an import', () => {
    const text = "import { Card, Aside } from '~/c';\n\n<Card title=\"T\" />\n\nA paragraph of words here.\n\n<Card>\nInside\n</Card>\n\nMore words.";
    const find = (view: EditorView, s: string) => view.state.doc.toString().indexOf(s);
    const keys: ((view: EditorView) => void)[] = [
      // A key with the cursor staying in the paragraph, one sending it onto a chip, one bringing it back.
      (view) => type(view, find(view, 'words'), 'a'),
      (view) => type(view, find(view, 'words'), 'b', find(view, '<Card title') + 2),
      (view) => type(view, find(view, 'words'), 'c'),
      // The paragraph gains the only use of an import, then loses it.
      (view) => type(view, find(view, ' here'), ' <Aside />'),
      (view) => {
        const from = find(view, ' <Aside />');
        view.dispatch({ changes: { from, to: from + 10 }, selection: { anchor: from } });
        settle(view);
      },
    ];
    const { found } = firstDifferenceOver(text, true, keys.length, (view, n) => keys[n](view));
    expect(found).toBeNull();
  });

  // A key on another line of the item can make a row of pictures a paragraph of its own, which
  // the site lays out as a grid, or join it to the words above it again.
  it('draw what the plain walks draw when a key in a list regroups the paragraphs around its pictures', () => {
    const text = '- an item\n  ![a](a.png) ![b](b.png)\n- another\n\nAfter the list.';
    const end = (view: EditorView) => view.state.doc.toString().indexOf('an item') + 7;
    const keys: ((view: EditorView) => void)[] = [
      (view) => type(view, end(view), '\n'),
      (view) => type(view, end(view), 's'),
      (view) => {
        const at = end(view) + 1;
        view.dispatch({ changes: { from: at, to: at + 1 }, selection: { anchor: at } });
        settle(view);
      },
    ];
    const { found } = firstDifferenceOver(text, false, keys.length, (view, n) => keys[n](view));
    expect(found).toBeNull();
  });

  // Display math pairs its markers over the whole note: an edit in a list between two markers
  // changes a formula's text, and a marker typed there pairs the others anew. The cursor stays
  // outside, where the formulas are drawn.
  it('draw what the plain walks draw when an edit in a list lies in a formula or brings a marker', () => {
    const text = 'Intro words.\n\n$$\n\n- an item in the formula\n\n$$\n\n- a list after it\n\n$$\nx^2\n$$\n\nThe end.';
    const at = (view: EditorView, s: string) => view.state.doc.toString().indexOf(s);
    const edit = (view: EditorView, pos: number, insert: string) => {
      view.dispatch({ changes: { from: pos, insert }, selection: { anchor: 3 } });
      settle(view);
    };
    const keys: ((view: EditorView) => void)[] = [
      (view) => edit(view, at(view, 'item in the formula'), 'x'),
      (view) => edit(view, at(view, 'item in the formula'), 'y'),
      (view) => edit(view, at(view, 'list after it'), '$$'),
      (view) => edit(view, at(view, 'list after it'), ' '),
    ];
    const { found } = firstDifferenceOver(text, false, keys.length, (view, n) => keys[n](view));
    expect(found).toBeNull();
  });

  it('draw what the plain walks draw after an edit the parse did not reach, then a key once it has', () => {
    const parent = document.createElement('div');
    document.body.appendChild(parent);
    const text = Array.from({ length: 12 }, (_, i) => `Paragraph **${i}** with [a link](https://x.org/${i}).`).join('\n\n');
    const view = new EditorView({ state: EditorState.create({ doc: text, extensions: [languages.md, markdownHighlighting] }), parent });
    settle(view);
    // A clock that runs out at once stops the parse after its first block: the highlighter
    // carries its marks over the edit instead of drawing them.
    let now = Date.now();
    const clock = vi.spyOn(Date, 'now').mockImplementation(() => (now += 1000));
    view.dispatch({ changes: { from: 0, to: 10 } });
    clock.mockRestore();
    expect(syntaxTree(view.state).length).toBeLessThan(view.viewport.to);
    view.dispatch({ changes: { from: 3, insert: 'a' } });
    settle(view);
    expect(listed(visibleOnly(view, view.plugin(markdownHighlighter)!.decorations))).toEqual(listed(visibleOnly(view, libraryHighlights(view))));
    view.destroy();
    parent.remove();
  });

  // A busy machine stops a parse for time: the tree then holds no nodes past where it stopped.
  // A clock that runs out after a set number of the parser's steps makes that stop happen on
  // every run; the fields must only move what they drew between trees parsed to the same point.
  it('draw what a fresh build draws after parses stopped for time', () => {
    const fields = stateFields;
    const blocks = [
      '```mermaid\nflowchart LR\n  A --> B\n```',
      '- an item\n  ![listed](l.png)\n- another',
      '![a](a.png) ![b](b.png)',
      '```embed\nhttps://www.youtube.com/watch?v=abcdefghijk\n```',
      '![clip](clip.mp4)',
      'Words of a paragraph with `code`.',
      '> a quote\n> ![q](q.png)',
      '<Card title="x">\n  ![in a card](card.png) and more\n\n  ```mermaid\n  flowchart LR\n  ```\n</Card>',
      '$$\nx^2\n$$',
      '$$',
      '',
    ];
    for (const language of [languages.md, languages.mdx])
      for (const steps of [3, 8, 20])
        for (let seed = 1; seed <= 6; seed++) {
          const r = seeded(seed);
          const clock = parseStoppingClock(steps);
          let state: EditorState;
          try {
            state = EditorState.create({ doc: generatedDoc(r, blocks, 120), extensions: [language, diagrams, inlineImages(() => imageContext), embeds, blockMath] });
            for (let step = 0; step < 12; step++) {
              // The edit's parse gets all its steps or none; now and then the parse is finished.
              clock.allow(r.int(2) ? steps : 0);
              state = state.update(generatedEdit(r, state, ['a', '\n', '\n\n', '!', '![p](p.png)', 'mermaid', 'embed', '- ', '```', '$$'])).state;
              if (r.int(3) === 0) {
                clock.allow(1e9);
                state = settled(state);
              }
              for (const f of fields)
                expect(listed(f.kept(state), true), `${f.name}, ${language === languages.md ? 'md' : 'mdx'}, seed ${seed}, ${steps} parse steps, step ${step}`).toEqual(listed(f.plain(state), true));
            }
          } finally {
            clock.restore();
          }
        }
  });

  // In a note longer than the parser reads ahead of the view, the tree stops at a point in the
  // middle, and a key before it leaves the next tree stopped at the same point, moved: there the
  // fields move what they drew. What they hold must be what a fresh build over the same partial
  // tree draws, after keys before the stop, at it and past it, after the parser has read on,
  // and after parses stopped for time. The note languages are the editor's: fenced code parsed
  // as its language, HTML as HTML, and MDX reusing its blocks as the editor's MDX does.
  it('draw what a fresh build draws over trees parsed to a point in the middle of the note', async () => {
    await codeLanguages.find((l) => l.name === 'JavaScript')!.load();
    const noteLanguages = {
      md: markdownStoppingAtBlocks({ base: markdownLanguage, codeLanguages }),
      mdx: mdxMarkdown({ base: markdownLanguage, codeLanguages }),
    };
    const fields = [
      ...stateFields,
      { name: 'inline HTML', kept: (s: EditorState) => s.field(inlineHtmlField).decorations, plain: (s: EditorState) => htmlDecorationsFrom(s, htmlNodes(s)) },
      { name: 'callouts', kept: (s: EditorState) => s.field(calloutDecorations).decorations, plain: calloutsDrawnFrom },
    ];
    const blocks = [
      '```mermaid\nflowchart LR\n  A --> B\n```',
      '- an item with `code` and <kbd>K</kbd>\n  ![listed](l.png)\n- another',
      '![a](a.png) ![b](b.png)',
      '```embed\nhttps://www.youtube.com/watch?v=abcdefghijk\n```',
      'Words of a paragraph with `code` and [a link](https://x.org) &amp; more.',
      'More words in a paragraph\nover two lines.',
      '> [!note] A callout\n> ![q](q.png) in its body',
      '<div>\n**html** ![in](in.png)\n</div>',
      '<Card title="x">\n  ![in a card](card.png) and more\n\n  ```mermaid\n  flowchart LR\n  ```\n</Card>',
      '```js\nconst a = "<div>";\n```',
      '$$\nx^2\n$$',
      '$$',
      '',
    ];
    const inserts = ['a', ' ', '\n', '\n\n', '!', '![p](p.png)', 'mermaid', 'embed', '- ', '```', '$$', '<div>', '</div>', '&amp;', '> ', '[!tip] '];
    // Hands the state a tree read to `upto`, as the background parser does when it stops ahead
    // of the view.
    const readTo = (state: EditorState, upto: number) => {
      ensureSyntaxTree(state, upto, 1e9);
      return state.update({}).state;
    };
    let partial = 0;
    for (const [name, language] of Object.entries(noteLanguages))
      for (let seed = 1; seed <= Number(process.env.SEEDS ?? 8); seed++) {
        const r = seeded(seed);
        const clock = parseStoppingClock(1e9);
        try {
          let state = EditorState.create({ doc: generatedDoc(r, blocks, 500), extensions: [language, ...stateExtensions(), inlineHtml(), calloutsExtension()] });
          state = readTo(state, Math.floor(state.doc.length / 2));
          for (let step = 0; step < 40; step++) {
            const reach = parsedTo(state) ?? 0;
            const kind = r.int(10);
            if (kind === 0) state = readTo(state, Math.min(state.doc.length, reach + r.int(4000)));
            else {
              // Most keys land before the stop, some just past it or anywhere; now and then the
              // key's parse runs out of time.
              const edit = generatedEdit(r, state, inserts);
              const from = kind < 7 ? r.int(reach + 1) : kind === 7 ? Math.min(state.doc.length, reach + r.int(40)) : edit.changes.from;
              const to = Math.min(state.doc.length, from + (edit.changes.to - edit.changes.from));
              if (kind === 9) clock.allow(r.int(200));
              state = state.update({ changes: { from, to, insert: edit.changes.insert } }).state;
              clock.allow(1e9);
            }
            if ((parsedTo(state) ?? state.doc.length) < state.doc.length) partial++;
            for (const f of fields)
              expect(listed(f.kept(state), true), `${f.name}, ${name}, seed ${seed}, step ${step}`).toEqual(listed(f.plain(state), true));
          }
        } finally {
          clock.restore();
        }
      }
    // Most states held a tree stopped short of the note's end.
    expect(partial).toBeGreaterThan(8 * 2 * 20);
  }, 120_000);

  // The same over the view: its plugins draw from the tree the parse got to, and keys come
  // while the rest of the note is still unparsed.
  it('draw what the plain walks draw on generated notes while parses stop for time', () => {
    for (const steps of [3, 8, 20])
      for (let seed = 1; seed <= 14; seed++) {
        const r = seeded(seed * 31 + steps);
        const clock = parseStoppingClock(steps);
        try {
          clock.allow(1e9);
          const { found } = firstDifferenceOver(generatedDoc(r, fragments, 120), seed % 3 === 0, 16, (view) => {
            // An edit, with the cursor after it as typing leaves it or anywhere, whose parse gets
            // all its steps or none; now and then the parse is finished.
            clock.allow(r.int(2) ? steps : 0);
            const edit = generatedEdit(r, view.state, inserts);
            let after = 0;
            view.state.update(edit).changes.iterChangedRanges((_fromA, _toA, _fromB, toB) => (after = toB));
            view.dispatch(r.int(3) ? { ...edit, selection: { anchor: after } } : edit);
            if (r.int(3) === 0) {
              clock.allow(1e9);
              settle(view);
            }
          });
          expect(found, `seed ${seed}, ${steps} parse steps`).toBeNull();
        } finally {
          clock.restore();
        }
      }
  }, 300_000);

  it('draw what the plain walks draw on generated notes over edits, moves, folds and scrolls', () => {
    for (let seed = 1; seed <= 20; seed++) {
      const r = seeded(seed);
      const { found } = firstDifference(generatedDoc(r, fragments, 200), seed % 4 === 0, r, 40, inserts);
      expect(found, `seed ${seed}`).toBeNull();
    }
  }, 300_000);
});
