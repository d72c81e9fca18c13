// Gathering the words of one screen of a 1 MB note for the spell checker, and placing a new
// image by the habit of the site's 24 newest notes of 50 KB each (their reads answered from
// memory, so only the work beyond the reads counts), in Debian's Chromium through the editor's
// harness page. Targets: ≤ 4 ms and ≤ 50 ms. Prints figures; nothing here passes or fails on time.
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';

let browser: Browser;
let host: Host;
beforeAll(async () => {
  browser = await launchBrowser();
  host = await startHost();
});
afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The first round also warms the script engine up; it is shown apart.
const rest = (xs: number[]) => xs.slice(1);

function note(bytes: number): string {
  const paragraph =
    'The harbour was quiet that morning, and the boats rocked gently against the pier while gulls ' +
    'argued over the nets. Somebody had left a `console.log(value)` note on the board, next to ' +
    'a link to [the tide tables](https://example.com/tides) and a photo ![Boats](./images/boats.jpg).\n\n';
  let out = '---\ntitle: A long note\n---\n\n';
  while (out.length < bytes) out += paragraph;
  return out;
}

it('media UI', async () => {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await openHarness(page, host.url, 'editor');
  const call = <T>(op: string, ...args: unknown[]) =>
    page.evaluate(([n, a]) => (window as unknown as { wxHarness: Record<string, (...x: unknown[]) => unknown> }).wxHarness[n as string](...(a as unknown[])), [op, args] as const) as Promise<T>;

  await call('open', '/v/long.md', note(1024 * 1024));
  await call('goToPosition', 512 * 1024);
  await call('painted');
  const spell = await call<{ times: number[]; words: number }>('benchSpellWords', 50);
  console.log(`collectSpellWords, one screen of a 1 MB note (${spell.words} words): median ${median(rest(spell.times)).toFixed(2)} ms, worst ${Math.max(...rest(spell.times)).toFixed(2)} ms, first round ${spell.times[0].toFixed(2)} ms (target ≤ 4 ms)`);

  const place = await call<{ times: number[]; reason: string }>('benchPlacement', 24, 50 * 1024, 20);
  console.log(`imageAttachmentTarget, 24 notes of 50 KB beyond their reads (${place.reason}): median ${median(rest(place.times)).toFixed(1)} ms, worst ${Math.max(...rest(place.times)).toFixed(1)} ms, first round ${place.times[0].toFixed(1)} ms (target ≤ 50 ms)`);
  await page.close();
});
