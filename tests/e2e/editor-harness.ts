// Drives the editor harness page (ui/harness/editor.html): the real editor host in Chromium.

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { launchBrowser, openHarness as openHarnessPage, reopenHarness, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';

export type Harness = { page: Page; close(): Promise<void> };

type Info = {
  path: string | null;
  doc: string;
  cursor: { pos: number; line: number; col: number };
  scrollTop: number;
  editable: boolean;
  readOnly: boolean;
  reading: boolean;
  placeholder: string | null;
  pending: string | null;
  editorMode: 'live' | 'source' | 'reading';
  sourceMode: boolean;
  words: number;
  chars: number;
  selectedWords: number;
  selectedChars: number;
};

export type LogEntry = { kind: 'autosave' | 'clean' | 'discard'; path: string; text: string | null; at: number };

let host: Host | null = null;
let browser: Browser | null = null;

/// Starts the host and the browser that the tests of a file share (slow on a busy machine: call
/// it from beforeAll with a long time limit).
export async function startHarness() {
  host ??= await startHost({ keepAssets: true });
  browser ??= await launchBrowser({ testPages: true });
}

const reportPageErrors = (page: Page) => page.on('pageerror', (e) => console.error('page error:', e.message));

/// A fresh harness page (by default the editor's); one page per test keeps the editor's module
/// state apart.
export async function openHarness(name = 'editor', prepare?: (page: Page) => Promise<void>): Promise<Harness> {
  await startHarness();
  if (!browser || !host) throw new Error('harness not started');
  const page = await browser.newPage();
  reportPageErrors(page);
  // Before the page loads, e.g. to install a fake clock.
  await prepare?.(page);
  await openHarnessPage(page, host.url, name);
  return { page, close: () => page.close() };
}

/// The hooks of a file whose tests each want a fresh harness page: the host and browser are
/// shared by the file, the page handed to `use` before each test. Without `prepare`, one page
/// serves the file and loads the harness anew before each test, as a new page would (a new
/// document, the page's listeners, routes, viewport, media and mouse put back: see
/// reopenHarness), which spares a renderer process and the bundle's compiling per test.
/// `prepare` runs before each page loads, on a page of its own per test: a fake clock it
/// installs cannot be taken off a page again, and holds for the whole browser, the file's own.
export function harnessPerTest(use: (harness: Harness) => void, name = 'editor', prepare?: (page: Page) => Promise<void>) {
  let harness: Harness | undefined;
  beforeAll(() => startHarness(), 120_000);
  beforeEach(async () => {
    if (prepare || !harness || harness.page.isClosed()) harness = await openHarness(name, prepare);
    else await reopenHarness(harness.page, host!.url, name, reportPageErrors);
    use(harness);
  });
  afterEach(async () => {
    if (!prepare) return;
    await harness?.close();
    harness = undefined;
  });
  afterAll(async () => {
    await harness?.close();
    await stopHarness();
  });
}

/// The folder the shared host was started with as its vault (real files for media tests).
export function harnessVault(): string {
  if (!host?.vault) throw new Error('harness not started');
  return host.vault;
}

/// The shared host's loopback origin.
export function harnessOrigin(): string {
  if (!host) throw new Error('harness not started');
  return host.origin;
}

export async function stopHarness() {
  await browser?.close();
  await host?.stop();
  browser = null;
  host = null;
}

/// Calls a harness operation in the page.
export function h<T = unknown>(page: Page, op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([name, list]) => {
      const fn = (window as unknown as { wxHarness: Record<string, (...a: unknown[]) => unknown> }).wxHarness[name as string];
      return fn(...(list as unknown[]));
    },
    [op, args] as const,
  ) as Promise<T>;
}

export const info = (page: Page) => h<Info>(page, 'info');
export const log = (page: Page) => page.evaluate(() => (window as unknown as { wxHarness: { log: LogEntry[] } }).wxHarness.log.slice());
export const now = (page: Page) => page.evaluate(() => performance.now());

export const lines = (n: number, tag = 'line') => Array.from({ length: n }, (_, i) => `${tag} ${i + 1}`).join('\n') + '\n';
export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
export const autosaves = async (page: Page) => (await log(page)).filter((e) => e.kind === 'autosave');

/// Waits until the page's log holds an entry of this kind.
export async function waitForLog(page: Page, kind: LogEntry['kind']) {
  await page.waitForFunction(
    (k) => (window as unknown as { wxHarness: { log: LogEntry[] } }).wxHarness.log.some((e) => e.kind === k),
    kind,
  );
}

/// Records every key press on the window: its time (page clock) and whether something took it.
export async function trackKeys(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { lastKeyAt: number; keys: { key: string; prevented: boolean }[] };
    w.keys = [];
    window.addEventListener('keydown', (e) => {
      w.lastKeyAt = performance.now();
      w.keys.push({ key: e.key, prevented: e.defaultPrevented });
    });
  });
}

export const lastKeyAt = (page: Page) => page.evaluate(() => (window as unknown as { lastKeyAt: number }).lastKeyAt);
export const keysSeen = (page: Page) =>
  page.evaluate(() => (window as unknown as { keys: { key: string; prevented: boolean }[] }).keys);

/// A point on the letter `at` of the first text `word` in a drawn table, a touch left of the
/// letter's middle (a press there puts the caret before the letter).
export function tableLetterPoint(page: Page, word: string, at: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([w, k]) => {
      const walker = document.createTreeWalker(document.querySelector('.wx-table')!, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const i = n.textContent!.indexOf(w as string);
        if (i < 0) continue;
        const range = document.createRange();
        range.setStart(n, i + (k as number));
        range.setEnd(n, i + (k as number) + 1);
        const r = range.getBoundingClientRect();
        return { x: r.left + r.width * 0.3, y: r.top + r.height / 2 };
      }
      throw new Error(`no ${w} in the table`);
    },
    [word, at] as const,
  );
}
