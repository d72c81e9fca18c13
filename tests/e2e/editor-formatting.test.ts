// Formatting commands on the real editor in Chromium: text and selection in, text and selection
// out. In the texts "¦" is a cursor, "«" a selection's anchor and "»" its head.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, openHarness, startHarness, stopHarness, type Harness } from './editor-harness';

let harness: Harness;
let page: Page;
let n = 0;
beforeAll(async () => {
  await startHarness();
  harness = await openHarness();
  page = harness.page;
}, 120_000);
afterAll(async () => {
  await harness?.close();
  await stopHarness();
});

/// The plain text and the [anchor, head] ranges marked in it.
function parse(marked: string): { text: string; ranges: [number, number][] } {
  let text = '';
  const ranges: [number, number][] = [];
  let anchor = -1;
  for (const ch of marked) {
    if (ch === '¦') ranges.push([text.length, text.length]);
    else if (ch === '«') anchor = text.length;
    else if (ch === '»') ranges.push([anchor, text.length]);
    else text += ch;
  }
  return { text, ranges };
}

function mark(text: string, ranges: number[][]): string {
  const inserts: [number, string][] = [];
  for (const [a, hd] of ranges) {
    if (a === hd) inserts.push([a, '¦']);
    else inserts.push([a, '«'], [hd, '»']);
  }
  inserts.sort((x, y) => y[0] - x[0]);
  let out = text;
  for (const [at, s] of inserts) out = out.slice(0, at) + s + out.slice(at);
  return out;
}

async function run(before: string, command: string, arg?: number) {
  const { text, ranges } = parse(before);
  await h(page, 'open', `/v/case-${++n}.md`, text);
  await h(page, 'select', ranges);
  const answer = await h<boolean>(page, 'format', command, arg);
  const after = await info(page);
  return { answer, marked: mark(after.doc, await h<number[][]>(page, 'selection')), doc: after.doc };
}

describe('formatting commands', () => {
  it.each([
    ['bold removes the marks of the word it is in', '**wo¦rd**', 'toggleBold', 'wo¦rd'],
    ['italic inside bold takes the single stars that touch the word', '**bo¦ld**', 'toggleItalic', '*bo¦ld*'],
    ['bold wraps only the trimmed selection', '« word »', 'toggleBold', ' **«word»** '],
    ['bold on an empty line', '¦', 'toggleBold', '**¦**'],
    ['code removes a double-backtick span', '``a`¦b``', 'toggleCode', 'a`¦b'],
    ['bullets over a bullet and a number', '«- a\n1. b»', 'toggleBulletList', '«- a\n- b»'],
    ['bullets again drop the markers', '«- a\n- b»', 'toggleBulletList', '«a\nb»'],
    ['numbers run from 1 whatever was there', '«one\n7. x\nthree»', 'toggleNumberedList', '1. «one\n2. x\n3. three»'],
    ['cycle heading from level 4 removes it', '#### Ti¦tle', 'cycleHeading', 'Ti¦tle'],
    ['cycle heading from level 2 adds a mark', '## Ti¦tle', 'cycleHeading', '### Ti¦tle'],
    ['task boxes follow a first non-space status', '«- [/] a\n- [ ] b»', 'toggleTask', '«- [ ] a\n- [ ] b»'],
    ['task boxes follow an open first box', '«- [ ] a\n- [/] b»', 'toggleTask', '«- [x] a\n- [x] b»'],
    ['a task inside a quote', '> quo¦ted', 'toggleTask', '> - [ ] quo¦ted'],
    ['a rule at the document start begins with a line break', '¦text', 'insertHorizontalRule', '\n---\n¦text'],
    ['a rule inside a line', 'ab¦cd', 'insertHorizontalRule', 'ab\n\n---\n¦cd'],
    ['a footnote takes the next number and its definition goes last', 'a[^3] b[^12]¦', 'insertFootnote', 'a[^3] b[^12][^13]¦\n\n[^13]: \n'],
    ['the comment toggle just after the closing marks unwraps', '%%x%%¦', 'toggleComment', 'x¦'],
    ['the comment toggle wraps the word', 'say he¦llo', 'toggleComment', 'say %%«hello»%%'],
    ['delete paragraph on the last line takes the line break before', 'one\ntwo\nth¦ree', 'deleteParagraph', 'one\ntw¦o'],
    ['delete paragraph elsewhere takes the line break after', 'o¦ne\ntwo', 'deleteParagraph', 't¦wo'],
    ['set heading 2 over a heading 4', '#### T¦', 'setHeading', '## T¦', 2],
    ['a callout around a line selects its type', 'te¦xt', 'insertCallout', '> [!«NOTE»]\n> text'],
    ['a table after a text line', 'te¦xt', 'insertTable', 'text\n\n|¦     |     |\n| --- | --- |\n|     |     |\n'],
    ['cycle bullet and box', '- it¦em', 'cycleListChecklist', '- [ ] it¦em'],
    // Mended: the list marker of "* item" is kept; only emphasis marks go.
    ['clear formatting keeps a leading list star', '* **it¦em** `x`', 'clearFormatting', '* item¦ x'],
    // Mended: inside an "==" span the toggle removes that span's marks.
    ['highlight inside a highlighted span unwraps it', '==two¦ words==', 'toggleHighlight', 'two¦ words'],
    ['highlight wraps a plain word', 'two¦ words', 'toggleHighlight', '==two¦== words'],
  ])('%s', async (_name, before, command, after, arg?: number) => {
    const got = await run(before, command, arg);
    expect(got.marked).toBe(after);
    expect(got.answer).toBe(true);
  });

  it('two cursors get both words bold in one transaction', async () => {
    const got = await run('al¦pha be¦ta', 'toggleBold');
    expect(got.marked).toBe('**al¦pha** **be¦ta**');
    await h(page, 'undo');
    expect((await info(page)).doc).toBe('alpha beta');
  });

  it.each([
    ['inside the front matter', '---\nti¦tle: x\n---\nbody'],
    ['inside a fence', 'text\n```\nco¦de\n```'],
  ])('toggle-task refuses a line %s', async (_name, before) => {
    const got = await run(before, 'toggleTask');
    expect(got.answer).toBe(false);
    expect(got.doc).toBe(parse(before).text);
  });

  it('clear formatting without marks changes nothing', async () => {
    expect((await run('plain ¦text', 'clearFormatting')).answer).toBe(false);
  });

  it('reading mode refuses every command', async () => {
    const commands = [
      'toggleBold', 'toggleItalic', 'toggleStrikethrough', 'toggleHighlight', 'toggleCode', 'toggleBlockquote',
      'toggleBulletList', 'toggleNumberedList', 'toggleTaskList', 'cycleHeading', 'toggleTask', 'cycleListChecklist',
      'insertHorizontalRule', 'insertTable', 'insertFootnote', 'insertCallout', 'insertMathBlock', 'toggleInlineMath',
      'toggleComment', 'clearFormatting', 'deleteParagraph',
    ];
    await h(page, 'open', '/v/reading.md', '**bold** - [ ] a');
    await h(page, 'mode', 'reading');
    for (const c of commands) expect([c, await h(page, 'format', c)]).toEqual([c, false]);
    expect(await h(page, 'format', 'setHeading', 1)).toBe(false);
    expect((await info(page)).doc).toBe('**bold** - [ ] a');
    await h(page, 'mode', 'live');
  });
});
