// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import ResizeHandle from './ResizeHandle.svelte';
import { installFakeBridge, type FakeBridge } from './testing/fake-bridge';
import { settings } from './prefs/settings.svelte';

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
  settings.sidebarWidth = 248;
  settings.rightPanelWidth = 320;
});

describe('resize handles', () => {
  it.each([
    ['left', 'Resize left sidebar', 5000, 'sidebarWidth', '--sidebar-w', 480],
    ['left', 'Resize left sidebar', -5000, 'sidebarWidth', '--sidebar-w', 180],
    ['left', 'Resize left sidebar', 30, 'sidebarWidth', '--sidebar-w', 278],
    ['right', 'Resize right panel', -5000, 'rightPanelWidth', '--right-w', 720],
    ['right', 'Resize right panel', 5000, 'rightPanelWidth', '--right-w', 240],
  ] as const)('%s handle moved by %d', async (side, label, dx, key, cssVar, want) => {
    const { getByRole, unmount } = render(ResizeHandle, { side });
    const handle = getByRole('separator', { name: label });
    await fireEvent.pointerDown(handle, { pointerId: 1, clientX: 600 });
    await fireEvent.pointerMove(handle, { pointerId: 1, clientX: 600 + dx });
    expect(settings[key]).toBe(want);
    expect(document.documentElement.style.getPropertyValue(cssVar)).toBe(`${want}px`);
    expect(fake.callsOf('prefs_set')).toHaveLength(0);
    await fireEvent.pointerUp(handle, { pointerId: 1, clientX: 600 + dx });
    expect(fake.callsOf('prefs_set')).toHaveLength(1);
    unmount();
  });
});
