// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { headingList, plainInlineText, plainText } from './headings';

describe('plainText', () => {
  it.each([
    ['**Bold** and `code **x**` [link](u) ![pic](a.png)', 'alt', 'Bold and code **x** link pic'],
    ['![pic](a(1).png) after', 'drop', ' after'],
    ['[[Page|Label]] and [[Other]]', 'alt', 'Label and Other'],
    ['<https://a.b/c> <b>bold</b>', 'alt', 'https://a.b/c bold'],
    ['\\*not em\\* and *em*', 'alt', '*not em* and em'],
    ['snake_case_name and _em_', 'alt', 'snake_case_name and em'],
    ['&amp; &#65; &#x42; &bogus;', 'alt', '& A B &bogus;'],
    ['***both*** ~~s~~ ==h==', 'alt', 'both s h'],
    ['`` a `b` c ``', 'alt', 'a `b` c'],
    ['[text][ref]', 'alt', 'text'],
  ] as const)('%j (%s)', (text, mode, want) => expect(plainText(text, mode)).toBe(want));

  it('collapses white space for inline text', () => expect(plainInlineText('  a \t **b**\n c ')).toBe('a b c'));
});

describe('headingList', () => {
  const outline = (text: string) => headingList(text).map((h) => [h.level, h.text, h.anchor, h.from]);
  it.each([
    ['repeated texts get numbered anchors', '# Intro\n## Intro\n### Intro', [[1, 'Intro', 'intro', 0], [2, 'Intro', 'intro-1', 8], [3, 'Intro', 'intro-2', 17]]],
    ['a closing run goes', '# Title #\n## Two ##  ', [[1, 'Title', 'title', 0], [2, 'Two', 'two', 10]]],
    ['images by alt text; dropped from the anchor', '## ![logo](l.png) Start', [[2, 'logo Start', 'start', 0]]],
    ['front matter and fences are skipped', '---\n# t\n---\n```\n# c\n```\n# Real', [[1, 'Real', 'real', 24]]],
    ['up to three spaces; four is not a heading; empty ones are left out', '   # a\n    # b\n# \n#\n#c', [[1, 'a', 'a', 0]]],
    ['punctuation leaves the anchor', '# Hello, World! (2) — ok_x', [[1, 'Hello, World! (2) — ok_x', 'hello-world-2--ok_x', 0]]],
  ])('%s', (_n, text, want) => expect(outline(text)).toEqual(want));

  it('keeps the raw text', () => expect(headingList('## **A** b ##')[0].raw).toBe('**A** b'));
});
