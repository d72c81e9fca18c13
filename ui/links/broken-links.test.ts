import { describe, expect, it } from 'vitest';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { EditorState, Text } from '@codemirror/state';
import { EditorView, type DecorationSet } from '@codemirror/view';
import { codeMaskedText } from '../editor/comments';
import { firstDivergence, seeded } from '../editor/testing/generated-edits';
import { brokenLinkMarks, findBrokenLinks, MISSING_ANCHOR, MISSING_PAGE } from './broken-links';

const known = { addresses: new Set(['/blog/first']), prefixes: ['/blog/'] };

function broken(text: string, pages: typeof known | null = known): string[] {
  const masked = codeMaskedText(Text.of(text.split('\n')));
  return findBrokenLinks(text, masked, pages).map((b) => `${text.slice(b.from, b.to)} ${b.title === MISSING_PAGE ? 'page' : 'anchor'}`);
}

describe('broken-link marks', () => {
  it('marks site links to missing pages under a route, and only those', () => {
    const text = [
      '[x](/blog/missing) [p](/blog/2) [n](/blog/a/b) [a](/about) [f](/blog/image.png) [ok](/blog/first/)',
      '![img](/blog/gone) [<b>](</blog/angle>)',
      '[ref]: /blog/old-post "Title"',
      '  [ok]: /blog/first',
    ].join('\n');
    expect(broken(text)).toEqual(['[x](/blog/missing) page', '[<b>](</blog/angle>) page', '[ref]: /blog/old-post "Title" page']);
    // No notes: site links are not tested at all.
    expect(broken('[x](/blog/missing)', null)).toEqual([]);
  });

  it('marks a site address in an attribute as the same address in a Markdown link', () => {
    const text = [
      '<LinkCard title="Gone" href="/blog/missing/" />',
      "<LinkButton href='/blog/first/'>ok</LinkButton> <img src=\"/blog/image.png\"> <a HREF=\"/blog/2\">page two</a>",
      '<LinkCard',
      '  title="Nested"',
      '  href="/blog/old-post#intro"',
      '/>',
      '`<a href="/blog/in-code">`',
    ].join('\n');
    expect(broken(text)).toEqual(['/blog/missing/ page', '/blog/old-post#intro page']);
  });

  it('marks anchors that nothing on the page has, by slug too', () => {
    const text = [
      '# Getting started',
      'Text {#custom} and <div id="box"></div> <a id=\'single\'></a>',
      '[a](#getting-started) [b](#Getting-Started) [c](#nowhere) ![d](#a) [e](#a b)',
      '[f](#custom) [g](#box) [h](#single) [i](#caf%C3%A9) [j](#%E0%A4%A)',
    ].join('\n');
    expect(broken(text)).toEqual(['[c](#nowhere) anchor', '[e](#a b) anchor', '[i](#caf%C3%A9) anchor', '[j](#%E0%A4%A) anchor']);
    expect(broken('# a\n\n[e](#a b)')).toEqual([]);
  });

  it('never marks inside code or front matter', () => {
    const text = ['---', 'link: "[x](/blog/missing)"', '---', '`[x](#nowhere)`', '```', '[x](/blog/missing)', '```', 'end'].join('\n');
    expect(broken(text)).toEqual([]);
  });

  it('words the two tooltips exactly', () => {
    expect(MISSING_PAGE).toBe('No page on your site has this address. It may have been renamed or deleted.');
    expect(MISSING_ANCHOR).toBe('No heading on this page has this anchor, so the link goes nowhere.');
  });
});


describe('the broken-link field', () => {
  // The field skips the masking when the text holds no link form to test; its marks must be the
  // ones the full search over the masked text finds.
  it('marks what the full search finds, over the fixtures and generated links', () => {
    const notes = fixtureNotes().map((n) => n.text);
    const forms = ['[a](#nowhere)', '[a]( #x)', '[b](/blog/gone)', '[r]: /blog/old', '[r]:/blog/old', '`[c](#x)`', '[d](other.md)', '# Nowhere'];
    const texts = [...notes, ...forms, ...forms.map((f, i) => `---\nt: "${f}"\n---\n${forms[(i + 1) % forms.length]}\n\`\`\`\n${f}\n\`\`\`\n`), forms.join('\n')];
    const faults: number[] = [];
    for (const pages of [known, null]) {
      texts.forEach((text, i) => {
        const state = EditorState.create({ doc: text, extensions: brokenLinkMarks(pages) });
        const drawn: string[] = [];
        for (const source of state.facet(EditorView.decorations))
          (source as DecorationSet).between(0, state.doc.length, (from, to, d) => void drawn.push(`${from}-${to} ${d.spec.attributes.title}`));
        const want = findBrokenLinks(state.doc.toString(), codeMaskedText(state.doc), pages).map((b) => `${b.from}-${b.to} ${b.title}`);
        if (JSON.stringify(drawn) !== JSON.stringify(want)) faults.push(i);
      });
    }
    expect(faults).toEqual([]);
    // The generated texts do hold marks, so the comparison is not between two empty lists.
    expect(broken(forms.join('\n')).length).toBeGreaterThan(1);
  });

  it.each([
    ['[r]: blog/old', 5, '/'],
    ['[r]:blog/old', 4, '/'],
    ['[a](nowhere) x', 4, '#'],
    ['[a] (#nowhere)', 3, ''],
  ])('marks the link form an edit completes at its far end: %j', (doc, at, insert) => {
    const state = EditorState.create({ doc, extensions: brokenLinkMarks(known) });
    const next = state.update({ changes: { from: at, to: insert ? at : at + 1, insert } }).state;
    const fresh = EditorState.create({ doc: next.doc, extensions: brokenLinkMarks(known) });
    const list = (st: EditorState) => {
      const out: string[] = [];
      for (const source of st.facet(EditorView.decorations)) (source as DecorationSet).between(0, st.doc.length, (from, to) => void out.push(`${from}-${to}`));
      return out;
    };
    expect(list(fresh).length).toBe(1);
    expect(list(next)).toEqual(list(fresh));
  });

  // A note without link forms keeps its empty marks through an edit that brings none in; every
  // edit here may build a form from its pieces, or break one, on either side of a change.
  it('keeps the marks of a fresh field over generated edits that make and break link forms', () => {
    // Halves of forms, so that an insertion or a deletion next to them completes one.
    const fragments = ['Plain prose [x](', ']( and', 'A [label] and (parens) and a #hash', 'x]', ':/blog', '[r]:', '```', '', '[a](#heading)', '[r]: /blog/old'];
    const inserts = ['](', '#', '/', ']:', ' ', ']', '(#', '(/blog/x)', 'a', '\n', '`', ': /'];
    for (const pages of [known, null])
      for (let seed = 1; seed <= 80; seed++) {
        const r = seeded(seed);
        const doc = Array.from({ length: 12 }, () => r.pick(seed % 3 === 0 ? fragments : fragments.slice(0, 6))).join(seed % 2 ? ' ' : '\n');
        expect(firstDivergence(doc, brokenLinkMarks(pages), r, 60, inserts), `seed ${seed}`).toBeNull();
      }
  });
});

