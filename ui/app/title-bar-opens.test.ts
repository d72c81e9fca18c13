// @vitest-environment jsdom
// The title bar's tabs while opens race: the strip follows the order of the clicks, not the order
// in which the reads answer.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { render } from '@testing-library/svelte';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import TitleBar from './TitleBar.svelte';
import * as editor from '../editor/host/host';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { openFile, resetEntries } from '../vault/entries';
import { holdReads, type HeldRead } from '../vault/testing/held-reads';

let fake: FakeBridge;
const host = document.createElement('div');

beforeAll(() => {
  mountEditorInJsdom(host);
});
afterAll(() => unmountHostEditor(host));

describe('opens whose reads answer out of order', () => {
  // Every read waits for the test.
  let reads: Map<string, HeldRead>;
  beforeEach(() => {
    fake = installFakeBridge();
    fake.answer('path_exists', true);
    fake.answer('clear_recovery_data', null);
    fake.answer('scan_notes', []);
    Object.assign(settings, defaultSettings());
    editor.resetEditor();
    resetEntries();
    Object.assign(app, { contentRoot: '/v', project: null, vaultLoading: false, tabs: [], active: null, conflicts: [], navBack: [], navFwd: [], status: '' });
    reads = holdReads(fake);
  });
  const settled = () => new Promise((r) => setTimeout(r, 0));

  it('keeps the order of the clicks in the title bar, with its MDX badge, when the second read answers first', async () => {
    // jsdom lays nothing out; the bar only measures itself with this.
    vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
    const { container, unmount } = render(TitleBar);
    void openFile('/v/page.mdx');
    void openFile('/v/note.md');
    await settled();
    reads.get('note')!.answer();
    await settled();
    reads.get('page.mdx')!.answer();
    await settled();
    flushSync();
    const tabs = [...container.querySelectorAll('.wx-tab:not(.wx-home-tab)')];
    expect(tabs.map((t) => [t.querySelector('.wx-tab-label')?.textContent, t.querySelector('.wx-badge')?.textContent ?? null])).toEqual([
      ['page', 'MDX'],
      ['note', null],
    ]);
    expect(container.querySelector('.wx-tab.is-active .wx-tab-label')?.textContent).toBe('note');
    unmount();
    vi.unstubAllGlobals();
  });
});
