// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import DiskConflictDialog from './DiskConflictDialog.svelte';

const conflicts = [
  { path: '/v/a.md', name: 'Alpha', mine: 'one\ntwo', theirs: 'one\ntwo\nthree' },
  { path: '/v/b.md', name: 'Beta', mine: 'x', theirs: 'y' },
];

describe('the disk-conflict dialog', () => {
  it('shows the first clash with how the versions differ and the count of the rest, and holds Escape', async () => {
    const onUseDisk = vi.fn();
    const onKeepMine = vi.fn();
    const { container, getByText } = render(DiskConflictDialog, { conflicts, onUseDisk, onKeepMine });
    expect(container.querySelector('[role="dialog"]')?.getAttribute('aria-label')).toBe('File changed on disk');
    expect(container.querySelector('.wx-cf-name')?.textContent).toBe('Alpha');
    expect(container.querySelector('.wx-cf-scale')?.textContent).toBe('The versions differ on 1 line: 5 characters only on disk.');
    expect(container.querySelector('.wx-cf-count')?.textContent).toBe('1 more after this');
    expect([...container.querySelectorAll('.wx-cf-actions button')].map((b) => b.textContent)).toEqual([
      'Use the version on disk',
      'Keep my version',
    ]);
    expect(container.querySelector('button[aria-label*="lose" i], .wx-cf-close')).toBeNull();

    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    window.dispatchEvent(escape);
    expect(escape.defaultPrevented).toBe(true);

    await fireEvent.click(getByText('Use the version on disk'));
    await fireEvent.click(getByText('Keep my version'));
    expect(onUseDisk).toHaveBeenCalledWith('/v/a.md');
    expect(onKeepMine).toHaveBeenCalledWith('/v/a.md');
  });
});
