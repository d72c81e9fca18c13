// @vitest-environment jsdom
import { beforeEach, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fake-bridge';
import { openExternalLink } from './links';
import { toastStore } from './toasts.svelte';

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  for (const t of toastStore.items) toastStore.dismiss(t.id);
});

it.each(['mailto:a@b.c', 'file:///x', 'javascript:alert(1)', 'notes/a.md', ''])('ignores %j', async (url) => {
  expect(await openExternalLink(url)).toBe(false);
  expect(bridge.calls).toEqual([]);
});

it('opens http and https in any letter case, trimmed', async () => {
  bridge.answer('open_url', null);
  expect(await openExternalLink('  HTTPS://host/x ')).toBe(true);
  expect(bridge.callsOf('open_url').map((c) => c.args)).toEqual([{ url: 'HTTPS://host/x' }]);
});

it('shows the sentence when the browser cannot be opened, and opens nothing else', async () => {
  bridge.fail('open_url', 'Wexa could not open your browser.');
  let opened = false;
  const realOpen = window.open;
  window.open = () => ((opened = true), null);
  try {
    expect(await openExternalLink('https://host/x')).toBe(false);
  } finally {
    window.open = realOpen;
  }
  expect(opened).toBe(false);
  expect(toastStore.items.map((t) => [t.kind, t.text])).toEqual([['error', 'Wexa could not open your browser.']]);
});
