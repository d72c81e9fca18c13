import { describe, expect, it } from 'vitest';
import { Text } from '@codemirror/state';
import { dialectFeatures, type DialectFeature, type SiteDialect } from '../core/dialect/features';
import { findUnrenderedSyntax, unrenderedTitle } from './unrendered';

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
