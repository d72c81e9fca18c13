// Where a stopped parse of a note stops. The editor stops a parse that runs out of time, and one
// that reaches its look-ahead past the view, and finishes it later. Stopping the nested parses
// too (fenced code, HTML, components' content) marks the whole tree as stopped: the next parse
// then throws away every nested tree after the stop and parses them again from scratch, which
// is most of a long note, and the blocks read before the stop are left with their nested trees
// unfinished. A stop that comes while the Markdown blocks are being read stops only that
// reading: the nested parses of the blocks read so far are finished (a few, near the edit; the
// reused blocks keep theirs), and the tree is whole up to where its blocks end.

import { markdown } from '@codemirror/lang-markdown';
import type { LanguageSupport } from '@codemirror/language';
import type { Input, PartialParse, Tree, TreeFragment } from '@lezer/common';
import type { MarkdownParser } from '@lezer/markdown';

// The Markdown block parse under the nested parses, with whether it has ended.
class BlockReading implements PartialParse {
  done = false;
  constructor(readonly base: PartialParse) {}
  advance(): Tree | null {
    const tree = this.base.advance();
    if (tree) this.done = true;
    return tree;
  }
  get parsedPos() {
    return this.base.parsedPos;
  }
  get stoppedAt() {
    return this.base.stoppedAt;
  }
  stopAt(pos: number) {
    this.base.stopAt(pos);
  }
}

// The block reading the last parse was built on, handed from the innermost wrapper to
// `stoppingAtBlocks` within one `createParse`.
let lastReading: BlockReading | null = null;

const readingBlocks = (base: PartialParse): BlockReading => (lastReading = new BlockReading(base));

// The nested parse running once the blocks are read. Each wrapper's parse (the syntax
// extensions' wrappers come composed into one, each around the next) starts its nested parses
// once the parse it wraps has given its tree, and until then answers that it has parsed nothing:
// the editor would take that as no progress and throw away every block read so far. A parse
// not of the library's known shape counts as running.
function runningParse(whole: PartialParse): PartialParse {
  let parse = whole;
  for (let base; (base = (parse as { baseParse?: PartialParse | null }).baseParse); ) parse = base;
  return parse;
}

// A parse whose stops, while its blocks are read, go to the block reading alone.
class StopAtBlocks implements PartialParse {
  stopped: number | null = null;
  constructor(
    readonly whole: PartialParse,
    readonly reading: BlockReading,
    readonly made: (tree: Tree) => void,
  ) {}
  advance() {
    const tree = this.whole.advance();
    if (tree) this.made(tree);
    return tree;
  }
  // Once the blocks are read, the nested parses answer for the whole text (the end of it when
  // none is left), but a reading that stopped read the text no further than its stop: the
  // editor takes the tree as parsed up to what this answers.
  get parsedPos() {
    if (!this.reading.done) return this.reading.parsedPos;
    const stop = this.reading.stoppedAt;
    const pos = runningParse(this.whole).parsedPos;
    return stop === null ? pos : Math.min(pos, stop);
  }
  get stoppedAt() {
    return this.stopped;
  }
  stopAt(pos: number) {
    this.stopped = pos;
    if (this.reading.done) this.whole.stopAt(pos);
    else this.reading.stopAt(pos);
  }
}

/// Makes `parser`'s parses stop as the header says, each started over the previous tree's
/// fragments as `fragmentsFor` gives them, and handing each tree it makes to `made`.
export function stoppingAtBlocks(
  parser: MarkdownParser,
  fragmentsFor: (fragments: readonly TreeFragment[]) => readonly TreeFragment[] = (f) => f,
  made: (tree: Tree) => void = () => {},
): MarkdownParser {
  // The parser wraps its block parse in its wrappers in this order, the first innermost; the
  // nested parses of the syntax extensions (fenced code, HTML, MDX contents) all come after it.
  const wrapped = parser as unknown as { wrappers: ((parse: PartialParse) => PartialParse)[] };
  wrapped.wrappers = [readingBlocks, ...wrapped.wrappers];
  const create = parser.createParse;
  parser.createParse = function (input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]) {
    lastReading = null;
    const whole = create.call(this, input, fragmentsFor(fragments), ranges);
    const reading = lastReading;
    lastReading = null;
    return reading ? new StopAtBlocks(whole, reading, made) : whole;
  };
  return parser;
}

/// The Markdown language of `config` (the editor's, for a note that is not MDX), its parses
/// stopping as the header says.
export function markdownStoppingAtBlocks(config: NonNullable<Parameters<typeof markdown>[0]>): LanguageSupport {
  const support = markdown(config);
  stoppingAtBlocks(support.language.parser as MarkdownParser);
  return support;
}
