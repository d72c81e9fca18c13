// Live preview draws nothing inside code places: on every page of the Starlight fixture and in
// small cases, no decoration of a live-preview feature shares text with a code node of the
// syntax tree or with the front matter, in live and reading modes. The features that draw code
// itself (the frames of fenced code, HTML blocks) are the exception.

import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, openHarness, stopHarness } from './editor-harness';
import { repoRoot } from './support/host';

// One page for the file: every case resets the editor and sets its mode before it opens its note.
let page: Page;
beforeAll(async () => void (page = (await openHarness()).page), 120_000);
afterAll(() => stopHarness());

const CODE_NODES = [
  'FencedCode', 'CodeBlock', 'InlineCode', 'CodeText', 'HTMLBlock',
  'MDXImport', 'MDXExport', 'MDXFlowExpression', 'MDXTextExpression', 'MDXJsxTextComponent',
  'MDXJsxSelfClosing', 'MDXJsxUnclosed', 'MDXTagOpen', 'MDXTagClose',
];

type Span = { from: number; to: number };
type Deco = Span & { kind: string };

function frontmatter(text: string): Span | null {
  const lines = text.split('\n');
  if (lines.length < 2 || lines[0] !== '---') return null;
  let end = lines[0].length;
  for (let i = 1; i < lines.length; i++) {
    end += 1 + lines[i].length;
    if (lines[i].startsWith('---')) return { from: 0, to: end };
  }
  return null;
}

const overlap = (d: Span, c: Span) => (d.from === d.to ? c.from < d.from && d.from < c.to : c.from < d.to && d.from < c.to);

/// The decorations that share text with a code place, described for the failure message.
async function decorationsInCode(path: string, text: string, mode: 'live' | 'reading') {
  await h(page, 'reset');
  await h(page, 'mode', mode);
  await h(page, 'open', path, text);
  await h(page, 'mode', mode, path);
  const decos = await h<Deco[]>(page, 'previewDecorations');
  type Node = Span & { name: string };
  const nodes: (Node & { children: Node[] })[] = await h(page, 'syntaxNodes', CODE_NODES);
  // Inline and fenced code keep their own opening and closing marks outside the code: hiding an
  // inline code's backticks is how it is drawn.
  const places: Node[] = nodes.map((n) => {
    if (n.name !== 'InlineCode' && n.name !== 'FencedCode') return n;
    const [first, last] = [n.children[0], n.children[n.children.length - 1]];
    const from = first?.name === 'CodeMark' ? first.to : n.from;
    const to = last && last !== first && last.name === 'CodeMark' ? last.from : n.to;
    return { name: n.name, from, to: Math.max(from, to) };
  });
  const fm = frontmatter(text);
  if (fm) places.push({ ...fm, name: 'front matter' });
  const bad: string[] = [];
  // MDX support draws the statements and tags themselves (chips, the import strip, their marks),
  // the frames of fenced code and HTML blocks draw code itself, and code's token colours are its
  // own; every other feature keeps out.
  const ownDrawing = (kind: string) =>
    /wx-chip|wx-import-strip|cm-mdx-/.test(kind) || /^(?:widget )?(?:cm-ec-|wx-html-block)/.test(kind) || /^cm-cb-(?!head)/.test(kind);
  for (const d of decos.filter((d) => !ownDrawing(d.kind)))
    for (const c of places)
      // The properties form is how the front matter itself is drawn.
      if (overlap(d, c) && !(c.name === 'front matter' && d.kind.includes('wx-fm-container'))) bad.push(`${d.kind} ${JSON.stringify(text.slice(d.from, d.to))} in ${c.name}`);
  return { bad, decos, nodes };
}

function pages(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? pages(join(dir, e.name)) : /\.mdx?$/.test(e.name) ? [join(dir, e.name)] : [],
  );
}

const site = join(repoRoot, 'tests/fixtures/starlight-site');

describe('the Starlight fixture', () => {
  const files = pages(site);
  it('has pages to check', () => expect(files.length).toBeGreaterThan(3));

  it.each(files.flatMap((f) => (['live', 'reading'] as const).map((mode) => [relative(site, f), mode] as const)))(
    '%s in %s mode',
    async (rel, mode) => {
      const text = readFileSync(join(site, rel), 'utf8');
      const { bad, decos, nodes } = await decorationsInCode(`/v/${rel}`, text, mode);
      expect(bad).toEqual([]);
      // The MDX pages are read with the MDX syntax, and their components drawn as chips.
      if (rel.endsWith('.mdx') && /^<[A-Z]/m.test(text)) {
        expect(nodes.some((n) => n.name.startsWith('MDXTag') || n.name === 'MDXJsxSelfClosing')).toBe(true);
        expect(decos.map((d) => d.kind)).toContain('widget wx-chip');
      }
      if (rel.endsWith('authoring.mdx')) expect(decos.map((d) => d.kind)).toContain('widget wx-import-strip');
      // The long page still draws its rules, footnotes, bullets and hidden marks outside code.
      if (rel.endsWith('authoring.mdx'))
        for (const kind of ['widget cm-hr-wrap', 'widget cm-footnote-ref', 'widget cm-list-bullet', 'widget cm-directive-link', 'hidden'])
          expect(decos.map((d) => d.kind)).toContain(kind);
    },
    60_000,
  );
});

describe('small cases', () => {
  // Each note's drawn line `line` must read `drawn`: the code shown as typed.
  it.each([
    ['a rule inside a fence', '```md\n---\ntitle: x\n---\n```\n\nend', 2, '---'],
    ['a footnote inside a fence', '```\nText.[^1]\n\n[^1]: note\n```\n\nend', 2, 'Text.[^1]'],
    ['a footnote definition inside a fence', '```\nText.[^1]\n\n[^1]: note\n```\n\nend', 4, '[^1]: note'],
    ['a footnote in inline code', 'Write `[^1]` for a note.\n\nend', 1, 'Write [^1] for a note.'],
    ['strong marks in inline code', 'Type `**x**` for strong.\n\nend', 1, 'Type **x** for strong.'],
    ['a link directive in inline code', 'See `:link[Docs]{id=https://a.example/}` here.\n\nend', 1, 'See :link[Docs]{id=https://a.example/} here.'],
    // A front matter that parses is the properties form; one that does not stays text.
    ['a list in the front matter', '---\ntags:\n  - a\n  - b\nbad: [\n---\n\n- c', 3, '  - a'],
    ['a link in an HTML block', '<div>\n[x](y.md) **b**\n</div>\n\nend', 2, '[x](y.md) **b**'],
  ])('%s', async (_name, text, line, drawn) => {
    for (const mode of ['live', 'reading'] as const) {
      const { bad } = await decorationsInCode('/v/note.md', text, mode);
      expect(bad, mode).toEqual([]);
      // A drawn HTML block shows the Markdown inside it as typed text too.
      const shown = (await h<string | null>(page, 'lineText', line)) ?? (await page.locator('.wx-html-block').textContent())?.trim();
      expect(shown, mode).toBe(drawn);
    }
  });

  it('still draws the same constructs outside code', async () => {
    await decorationsInCode('/v/note.md', 'Text.[^1] and **b**\n\n---\n\n- item\n\n[^1]: note', 'live');
    await h(page, 'select', [[0, 0]]);
    expect(await h(page, 'lineText', 1)).toBe('Text.1 and b');
    expect(await h(page, 'lineHtml', 3)).toContain('cm-hr-rule');
    expect(await h(page, 'lineText', 5)).toBe('• item');
  });
});
