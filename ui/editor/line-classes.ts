// Classes on whole editor lines by the block they belong to: front matter, code, headings,
// quotes and the callout and `:::` boxes. The boxes' look comes from the stylesheet.

import { language, syntaxTree } from '@codemirror/language';
import { RangeSetBuilder, type EditorState, type Extension, type Range } from '@codemirror/state';
import { Decoration, ViewPlugin, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import { isFeatureOn, type SiteDialect } from '../core/dialect/features';
import { CALLOUT_HEAD } from './callouts';
import { findDirectiveBlocks } from './directives';
import { changedLineSpan, changedLinesHold } from './doc-text';
import { DrawnFrom, replacedWithin } from './paragraph-edit-view';

const FRONTMATTER_SCAN_LINES = 200;

type Classes = Map<number, string[]>;

/// The document range whose lines get their classes: the viewport, or the lines around an edit.
type Span = { from: number; to: number };

function add(classes: Classes, lineFrom: number, ...names: string[]) {
  const list = classes.get(lineFrom);
  if (list) list.push(...names);
  else classes.set(lineFrom, names);
}

function frontmatter(view: EditorView, classes: Classes) {
  const { doc } = view.state;
  if (doc.lines <= 2 || doc.line(1).text.trim() !== '---') return;
  const last = Math.min(doc.lines, FRONTMATTER_SCAN_LINES);
  for (let n = 2; n <= last; n++) {
    const t = doc.line(n).text.trim();
    if (t !== '---' && t !== '...') continue;
    for (let m = 1; m <= n; m++) add(classes, doc.line(m).from, 'cm-frontmatter');
    return;
  }
}

// Only the boxes that reach the viewport: the classes of lines outside it are never drawn.
function directives(view: EditorView, classes: Classes, span: Span) {
  const { doc } = view.state;
  const first = doc.lineAt(span.from).number;
  const last = doc.lineAt(span.to).number;
  for (const block of findDirectiveBlocks(view.state)) {
    if (block.close < first || block.head > last) continue;
    const box = ['cm-bq', 'cm-callout', `cm-callout-${block.type}`];
    for (let n = block.head; n <= block.close; n++) add(classes, doc.line(n).from, ...box);
    add(classes, doc.line(block.head).from, 'cm-callout-head', 'cm-callout-first');
    add(classes, doc.line(Math.max(block.head, block.close - 1)).from, 'cm-callout-last');
  }
}

// Whether a language's paragraphs hold only inline nodes: in plain Markdown no block this file
// classes can sit in a paragraph (the HTML mounted in one has none of their names), while MDX
// parses a component's content as Markdown of its own, blocks included.
const inlineOnlyParagraphs = new WeakMap<object, boolean>();

function paragraphsInlineOnly(state: EditorState): boolean {
  const lang = state.facet(language);
  if (!lang) return false;
  let only = inlineOnlyParagraphs.get(lang);
  if (only === undefined) {
    const types = (lang.parser as { nodeSet?: { types: readonly { name: string }[] } }).nodeSet?.types;
    only = !!types && !types.some((t) => t.name.startsWith('MDX'));
    inlineOnlyParagraphs.set(lang, only);
  }
  return only;
}

function fromTree(view: EditorView, classes: Classes, span: Span, live: boolean, callouts: boolean, enterParagraphs: boolean) {
  const { doc } = view.state;
  const tree = syntaxTree(view.state);
  const skipParagraphs = !enterParagraphs && paragraphsInlineOnly(view.state);
  const headings = new Set<number>();
  const lineRange = (from: number, to: number, each: (lineFrom: number, first: boolean, last: boolean) => void) => {
    const first = doc.lineAt(from).number;
    const last = doc.lineAt(to).number;
    for (let n = first; n <= last; n++) each(doc.line(n).from, n === first, n === last);
  };
  // One walk over the viewport: a walk per visible range would start from the top each time,
  // and folds split the viewport into many ranges.
  {
    const { from, to } = span;
    tree.iterate({
      from,
      to,
      enter: (node) => {
        const name = node.name;
        // Most of a viewport's nodes are a paragraph's inline ones, none of which gets a class.
        if (skipParagraphs && name === 'Paragraph') return false;
        if (name === 'FencedCode' || name === 'CodeBlock') {
          lineRange(node.from, node.to, (at, first, last) => {
            add(classes, at, 'cm-codeline');
            if (first) add(classes, at, 'cm-codeline-first');
            if (last) add(classes, at, 'cm-codeline-last');
          });
          return false;
        }
        if (!live) return;
        if (name.startsWith('ATXHeading') || name.startsWith('SetextHeading')) {
          const line = doc.lineAt(node.from);
          add(classes, line.from, `cm-line-h${name.slice(-1)}`);
          headings.add(line.number);
          // Right under another heading with one empty line between: no extra space above.
          if (headings.has(line.number - 2) && doc.line(line.number - 1).text.trim() === '') add(classes, line.from, 'cm-line-h-after');
          return false;
        }
        if (name === 'Blockquote') {
          const head = doc.lineAt(node.from);
          const marker = callouts ? CALLOUT_HEAD.exec(head.text) : null;
          if (!marker) lineRange(node.from, node.to, (at) => add(classes, at, 'cm-bq'));
          else
            lineRange(node.from, node.to, (at, first, last) => {
              add(classes, at, 'cm-bq', 'cm-callout', `cm-callout-${marker[1].toLowerCase()}`);
              if (first) add(classes, at, 'cm-callout-head', 'cm-callout-first');
              if (last) add(classes, at, 'cm-callout-last');
            });
        }
      },
    });
  }
}

// The editor takes the height of a plain line from the first short line of bare text it draws.
// A classed line is sized by its block (a code line's smaller font, a box's padding): wrapped in
// a mark, it is never taken for one, which would change every estimated line height, throw away
// the measured ones, and send the measure loop after them.
const lineText = Decoration.mark({ class: 'cm-line-text' });

// One decoration per class list: a viewport holds hundreds of lines with the same few lists, and
// the rebuild on every key made them afresh.
const lineDecorations = new Map<string, Decoration>();

function lineDecoration(names: string[]): Decoration {
  const cls = names.length === 1 ? names[0] : [...new Set(names)].join(' ');
  let deco = lineDecorations.get(cls);
  if (!deco) {
    // Callout types are the note's own words: the kept lists stay few.
    if (lineDecorations.size > 500) lineDecorations.clear();
    lineDecorations.set(cls, (deco = Decoration.line({ class: cls })));
  }
  return deco;
}

/// The class names of each line start the view draws classes on; `enterParagraphs` walks into
/// every paragraph, as the walk before the plain-Markdown shortcut did.
export function lineClassLists(
  view: EditorView,
  live: boolean,
  dialect: SiteDialect | null,
  enterParagraphs = false,
  span: Span = view.viewport,
): ReadonlyMap<number, string[]> {
  const classes: Classes = new Map();
  if (live) {
    frontmatter(view, classes);
    if (isFeatureOn('directives', dialect)) directives(view, classes, span);
  }
  fromTree(view, classes, span, live, isFeatureOn('callouts', dialect), enterParagraphs);
  return classes;
}

// The decorations of the classed line starts from `from` to `to`, in order.
function decorations(view: EditorView, classes: ReadonlyMap<number, string[]>, from = 0, to = Infinity): Range<Decoration>[] {
  const out: Range<Decoration>[] = [];
  const { doc } = view.state;
  for (const at of [...classes.keys()].sort((a, b) => a - b)) {
    if (at < from || at > to) continue;
    out.push(lineDecoration(classes.get(at)!).range(at));
    const end = doc.lineAt(at).to;
    if (end > at) out.push(lineText.range(at, end));
  }
  return out;
}

function build(view: EditorView, live: boolean, dialect: SiteDialect | null): DecorationSet {
  return Decoration.set(decorations(view, lineClassLists(view, live, dialect)));
}

// An edit inside one paragraph (an update of one transaction) leaves every other block as it was,
// moved, so only the lines it touched can change their classes. Boxes and the front matter are
// found by their lines, not by the tree: an edit of a line with a colon, or among the first lines
// of a note with front matter, is rebuilt whole.
function rebuildEditedLines(u: ViewUpdate, set: DecorationSet, live: boolean, dialect: SiteDialect | null): DecorationSet | null {
  const { doc } = u.state;
  const [from, to] = changedLineSpan(u.transactions[0], false);
  const first = doc.lineAt(from).number;
  if (first < 3 || (first <= FRONTMATTER_SCAN_LINES + 1 && doc.line(1).text.trim() === '---')) return null;
  const lines = { from, to };
  // Two lines more above: a heading's class looks two lines up for the heading before it.
  const walked = { from: doc.line(first - 2).from, to: lines.to };
  const fresh = decorations(u.view, lineClassLists(u.view, live, dialect, false, walked), lines.from, lines.to);
  return replacedWithin(set, u, lines.from, lines.to, fresh);
}

function lineClassesPlugin(live: boolean, dialect: SiteDialect | null) {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      drawnFrom: DrawnFrom;
      constructor(view: EditorView) {
        this.decorations = build(view, live, dialect);
        this.drawnFrom = new DrawnFrom(view);
      }
      update(u: ViewUpdate) {
        const reconfigured = u.transactions.some((tr) => tr.reconfigured);
        if (!(u.docChanged || u.viewportChanged || reconfigured || syntaxTree(u.startState) !== syntaxTree(u.state))) return;
        const moved = this.drawnFrom.movedOver(u) && !(live && isFeatureOn('directives', dialect) && changedLinesHold(u.transactions[0], ':'));
        const kept = moved ? rebuildEditedLines(u, this.decorations, live, dialect) : null;
        if (kept) this.decorations = kept;
        else {
          this.decorations = build(u.view, live, dialect);
          this.drawnFrom.drawn(u.view);
        }
      }
    },
    { decorations: (p) => p.decorations },
  );
}

/// The classes of live and reading modes: the whole set.
export const liveLineClasses = (dialect: SiteDialect | null): Extension => lineClassesPlugin(true, dialect);

/// Source mode: code lines only.
export const sourceLineClasses = (): Extension => lineClassesPlugin(false, null);
