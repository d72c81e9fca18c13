// What the typing memory test and benchmark share: a long note of the kind people write, of a
// given size (sections of headings, paragraphs with emphasis, links and code, lists and a fence),
// keys typed into it one at a time, and the page's heap after a full collection.
import type { CDPSession, Page } from 'playwright-core';

/// A note of about `bytes` bytes (never less), its sections headed "Section 1", "Section 2", ….
export function markedNote(bytes: number): string {
  const parts = ['---\ntitle: A long note\n---\n\n'];
  let size = parts[0].length;
  for (let i = 1; size < bytes; i++) {
    const section =
      `## Section ${i}\n\n` +
      `The **water** should sit at about ninety degrees, and the grounds should be *even*; see [the guide](guide-${i}.md) ` +
      `and [[brew-${i}]] for more, or run \`brew --ratio 16\` to check the sums.\n\n` +
      `- A first point about the grind, #coffee\n- A second point about the bloom\n  - and a nested one\n\n` +
      '```js\n' + `const ratio${i} = 16;\n` + '```\n\n' +
      `> A quote from the roaster of batch ${i}.\n\n`;
    parts.push(section);
    size += section.length;
  }
  return parts.join('');
}

const sentence = 'The kettle sings and the **grounds** bloom, then I pour [slowly](brew.md) again.';

/// The keys `from` up to `to` of a writer's stream: the sentence over and over, a new paragraph
/// (a line feed, for Enter) after each one.
export function keysOf(from: number, to: number): string {
  let out = '';
  for (let i = from; i < to; i++) out += sentence[i % (sentence.length + 1)] ?? '\n';
  return out;
}

/// Types those keys at the caret, one at a time.
export async function typeKeys(page: Page, from: number, to: number) {
  for (const key of keysOf(from, to)) {
    if (key === '\n') await page.keyboard.press('Enter');
    else await page.keyboard.type(key);
  }
}

/// The page's JS heap after a full collection.
export async function heapAfterCollection(cdp: CDPSession): Promise<number> {
  // Twice: what the first collection frees may hold the last of what the second can free.
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  return ((await cdp.send('Runtime.getHeapUsage')) as { usedSize: number }).usedSize;
}
