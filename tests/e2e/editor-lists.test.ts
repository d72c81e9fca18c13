// Enter, Tab and Shift-Tab in lists and quotes, pressed in Chromium.

import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

/// Opens `text` with the cursor at "|" (removed), presses `key` and answers the text with "|"
/// at the cursor.
async function press(text: string, key: string, path = '/v/note.md'): Promise<string> {
  const at = text.indexOf('|');
  await h(page, 'open', path, text.replace('|', ''));
  await h(page, 'select', [[at, at]]);
  await page.keyboard.press(key);
  const { doc, cursor } = await info(page);
  return doc.slice(0, cursor.pos) + '|' + doc.slice(cursor.pos);
}

describe('Enter', () => {
  it.each([
    ['an empty item at the margin ends the list', 'x\n- |', 'x\n|'],
    ['an empty task item too', 'x\n- [ ] |', 'x\n|'],
    ['leaving a list leaves a blank line under the last item', '- a\n- |', '- a\n\n|'],
    ['leaving a numbered list too', '1. a\n   more\n2. |', '1. a\n   more\n\n|'],
    ['an empty quote line stays empty, the cursor goes below', '> a\n> |', '> a\n\n|'],
    ['splitting a task item starts the moved text right after the marker', '- [ ] a| b', '- [ ] a\n- [ ] |b'],
    ['splitting a numbered item counts on', '1. a| b', '1. a\n2. |b'],
    ['at the end of an item the Markdown keymap continues it', '- a|', '- a\n- |'],
    ['in a fence a "- " line is text', '```\n- |\n```', '```\n- \n|\n```'],
  ])('%s', async (_name, text, want) => expect(await press(text, 'Enter')).toBe(want));

  it('an indented empty item is left to the Markdown keymap', async () => {
    // The Markdown keymap lifts the empty nested item out to its parent's depth instead of
    // deleting it.
    expect(await press('- a\n  - |', 'Enter')).toBe('- a\n- |');
  });
});

describe('Tab and Shift-Tab', () => {
  beforeEach(() => h(page, 'settings', { indentWithTabs: false }));

  it.each([
    ['the second "1." under "1." goes one level in as "1."', '1. a\n1. |b\n1. c', '1. a\n  1. |b\n1. c'],
    ['an item under a deeper one goes in at its depth and counts on', '1. a\n  1. b\n1. |c', '1. a\n  1. b\n  2. |c'],
    ['a bullet stays a bullet', '- a\n- b|', '- a\n  - b|'],
    ['an item already deeper than the one above stays', '- a\n  - |b', '- a\n  - |b'],
    ['an item under a paragraph stays', 'para\n- |b', 'para\n- |b'],
    ['a blank line above is passed over', '- a\n\n- |b', '- a\n\n  - |b'],
  ])('Tab: %s', async (_name, text, want) => expect(await press(text, 'Tab')).toBe(want));

  it.each([
    ['two spaces of the space unit go', '- a\n    - b|', '- a\n  - b|'],
    ['a single space goes', ' - b|', '- b|'],
    ['an item at the margin stays', '- b|', '- b|'],
  ])('Shift-Tab: %s', async (_name, text, want) => expect(await press(text, 'Shift+Tab')).toBe(want));

  it('with tabs, Tab inserts one tab and Shift-Tab removes one', async () => {
    await h(page, 'settings', { indentWithTabs: true });
    expect(await press('- a\n- |b', 'Tab')).toBe('- a\n\t- |b');
    expect(await press('- a\n\t\t- b|', 'Shift+Tab', '/v/tabs.md')).toBe('- a\n\t- b|');
  });
});
