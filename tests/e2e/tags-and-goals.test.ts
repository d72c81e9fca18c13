// Tags and word goals in the full app over the real core: a tag renamed in the Tags pane is
// rewritten in every note on disk and reaches the open tab, and a word goal set from the palette
// shows in the status bar and stays with its page when the page's folder is renamed in the tree.
import { readFile } from 'node:fs/promises';
import { afterEach, describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { answerPrompt, clickRow, confirmWith, openVault, rowAction, runCommand, type OpenVault } from './entry-ops-page';

let browser: Browser;
let current: OpenVault | undefined;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await current?.close();
  current = undefined;
});

/// The tags the open note's properties show, as its editor holds them.
const shownTags = (page: OpenVault['page']) =>
  page.locator('.wx-fm-list.is-tags .wx-fm-pill-remove').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label')?.replace(/^Remove /, '')));

describe('tags and goals', () => {
  it('renames a tag across the notes on disk, and the open clean tab shows the new text', async () => {
    current = await openVault(
      browser,
      {
        'notes/a.md': '---\ntitle: A\ntags: [blog, news]\n---\n# A\n',
        'notes/b.md': '---\ntags:\n  - blog\n  - travel\n---\n# B\n',
        'notes/c.md': '---\ntags: [news]\n---\n# C\n',
      },
      { settings: { rightOpen: true, rightTab: 'tags', showTags: true } },
    );
    const { page, V } = current;
    await clickRow(page, V, `${V}/notes/a.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/notes/a.md"]`).waitFor();
    await expect.poll(() => shownTags(page)).toEqual(['blog', 'news']);

    const pane = page.locator('.tags-pane');
    await pane.locator('.tag-row[data-tag="blog"]').waitFor();
    await pane.getByRole('button', { name: 'Rename tag blog' }).click();
    const field = pane.getByRole('textbox', { name: 'New name for tag blog' });
    await field.fill('journal');
    await field.press('Enter');
    await pane.getByText('Renamed in 2 files').waitFor();

    expect(await readFile(`${V}/notes/a.md`, 'utf8')).toBe('---\ntitle: A\ntags: [journal, news]\n---\n# A\n');
    expect(await readFile(`${V}/notes/b.md`, 'utf8')).toBe('---\ntags:\n  - journal\n  - travel\n---\n# B\n');
    expect(await readFile(`${V}/notes/c.md`, 'utf8')).toBe('---\ntags: [news]\n---\n# C\n');
    await expect.poll(() => shownTags(page), { timeout: 5000 }).toEqual(['journal', 'news']);
    await pane.locator('.tag-row[data-tag="journal"]').waitFor();
    expect(await pane.locator('.tag-row[data-tag="blog"]').count()).toBe(0);
    expect(current.errors).toEqual([]);
  });

  it('shows a goal set from the palette and keeps it when the folder is renamed', async () => {
    current = await openVault(browser, {
      'trips/rome.md': '# Rome\n\nThree short words.\n',
      'trips/oslo.md': '# Oslo\n',
    });
    const { page, V, host } = current;
    await clickRow(page, V, `${V}/trips/rome.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/trips/rome.md"]`).waitFor();

    await runCommand(page, 'Set word goal');
    await answerPrompt(page, '1,500');
    const count = page.locator('.status-count');
    await count.filter({ hasText: '/ 1,500 words' }).waitFor();
    const storedGoals = async () => ((await host.call('prefs_get')) as { ok: { wordGoals?: unknown } }).ok.wordGoals;
    await expect.poll(storedGoals, { timeout: 5000 }).toEqual({ [V]: { 'trips/rome.md': 1500 } });

    await rowAction(page, `${V}/trips`, 'Rename folder');
    // A plain vault's folders are its collections, so the question comes first.
    await confirmWith(page, 'Rename anyway');
    await answerPrompt(page, 'journeys');
    await page.locator(`.wx-tab.is-active[data-path="${V}/journeys/rome.md"]`).waitFor();
    await expect.poll(storedGoals, { timeout: 5000 }).toEqual({ [V]: { 'journeys/rome.md': 1500 } });
    // The status line shows the rename first; the count with its goal comes back after it.
    await count.filter({ hasText: '/ 1,500 words' }).waitFor({ timeout: 15_000 });
    expect(await count.getAttribute('aria-label')).toMatch(/ of 1,500 words, .*Click to change the goal\.$/);

    // Another page of the renamed folder has no goal of its own.
    await clickRow(page, V, `${V}/journeys/oslo.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/journeys/oslo.md"]`).waitFor();
    await expect.poll(() => count.getAttribute('aria-label')).toMatch(/Click to set a word goal for this page\.$/);
    expect(current.errors).toEqual([]);
  });
});
