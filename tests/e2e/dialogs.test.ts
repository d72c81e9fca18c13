// The prompt, the confirmation and the folder picker in Chromium (ui/harness/dialogs.html).
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { harnessPagePerTest } from './support/suites';

let page: Page;
harnessPagePerTest('dialogs', (p) => (page = p));

type Harness = {
  prompt: (title: string, o?: { value?: string }) => Promise<string | null>;
  confirm: (message: string) => Promise<boolean>;
  pickFolder: (folders: string[]) => Promise<{ folder: string; create: boolean } | null>;
};
declare const wexaHarness: Harness;

const selection = () =>
  page.evaluate(() => {
    const input = document.activeElement as HTMLInputElement;
    return input.value.slice(input.selectionStart ?? 0, input.selectionEnd ?? 0);
  });
const focusedText = () => page.evaluate(() => document.activeElement?.textContent?.trim() ?? null);

describe('prompt', () => {
  it('selects the stem, refuses blank input, cancels, and answers an older prompt with nothing', async () => {
    const first = page.evaluate(() => wexaHarness.prompt('Rename', { value: 'notes.md' }));
    await page.waitForSelector('.wx-prompt');
    expect(await selection()).toBe('notes.md'.slice(0, 5));

    const second = page.evaluate(() => wexaHarness.prompt('Rename', { value: '.env' }));
    expect(await first).toBeNull();
    await page.waitForFunction(() => (document.activeElement as HTMLInputElement | null)?.value === '.env');
    expect(await selection()).toBe('.env');

    await page.fill('.wx-prompt input', '   ');
    expect(await page.isDisabled('.wx-prompt button:has-text("OK")')).toBe(true);
    await page.press('.wx-prompt input', 'Enter');
    expect(await page.isVisible('.wx-prompt')).toBe(true);
    await page.keyboard.press('Escape');
    expect(await second).toBeNull();
    expect(await page.isVisible('.wx-prompt')).toBe(false);

    const third = page.evaluate(() => wexaHarness.prompt('Name'));
    await page.fill('.wx-prompt input', '  draft one ');
    await page.press('.wx-prompt input', 'Enter');
    expect(await third).toBe('draft one');
  });
});

describe('confirm', () => {
  it('keeps Tab on its two buttons, answers by the focused button, and gives focus back', async () => {
    await page.click('#ask');
    await page.waitForSelector('.wx-confirm');
    expect(await focusedText()).toBe('Delete');
    const seen: (string | null)[] = [];
    for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      seen.push(await focusedText());
    }
    expect(seen).toEqual(['Cancel', 'Delete', 'Cancel', 'Delete']);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('answer')?.textContent === 'false');
    await page.waitForFunction(() => document.activeElement?.id === 'ask');

    await page.click('#ask');
    await page.waitForSelector('.wx-confirm');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('answer')?.textContent === 'true');
  });

  it('answers no on a backdrop click', async () => {
    const answer = page.evaluate(() => wexaHarness.confirm('Leave?'));
    await page.waitForSelector('.wx-confirm');
    await page.mouse.click(4, 4);
    expect(await answer).toBe(false);
  });
});

describe('folder picker', () => {
  const selected = () => page.textContent('.wx-folder-row.is-selected').then((t) => t?.trim() ?? null);

  it('clamps the arrows, follows the mouse, and creates a typed folder with Shift+Enter', async () => {
    const pick = page.evaluate(() => wexaHarness.pickFolder(['blog', 'blog/2024', 'docs', 'notes']));
    await page.waitForSelector('.wx-folder-picker');
    await page.keyboard.press('ArrowUp');
    expect(await selected()).toBe('blog');
    for (let i = 0; i < 6; i++) await page.keyboard.press('ArrowDown');
    expect(await selected()).toBe('notes');
    await page.hover('.wx-folder-row:has-text("docs")');
    expect(await selected()).toBe('docs');

    await page.fill('.wx-folder-picker input', 'zzz');
    expect(await page.textContent('.wx-folder-picker')).toContain('No folder matches. Shift+Enter makes it.');
    await page.fill('.wx-folder-picker input', '///');
    await page.keyboard.press('Shift+Enter');
    expect(await page.isVisible('.wx-folder-picker')).toBe(true);
    await page.fill('.wx-folder-picker input', '/blog/2024/');
    await page.keyboard.press('Shift+Enter');
    expect(await pick).toEqual({ folder: 'blog/2024', create: true });
  });

  it('picks the selected row with Enter and dismisses with Escape', async () => {
    const pick = page.evaluate(() => wexaHarness.pickFolder(['blog', 'docs']));
    await page.waitForSelector('.wx-folder-picker');
    await page.fill('.wx-folder-picker input', 'dc');
    await page.keyboard.press('Enter');
    expect(await pick).toEqual({ folder: 'docs', create: false });
    const none = page.evaluate(() => wexaHarness.pickFolder(['blog']));
    await page.waitForSelector('.wx-folder-picker');
    await page.keyboard.press('Escape');
    expect(await none).toBeNull();
  });
});
