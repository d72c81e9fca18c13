// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { iconMarkup, loadIconSet, openIconPicker, setIconSetLoader } from './icon-picker';

const q = (sel: string) => document.querySelector(sel);
const note = () => q('.wx-icon-picker-note')?.textContent;
const cells = () => document.querySelectorAll('.wx-icon-picker-cell');

function anchorAt(left: number, top: number) {
  const el = document.createElement('button');
  el.getBoundingClientRect = () => ({ left, top, right: left + 20, bottom: top + 20, width: 20, height: 20, x: left, y: top, toJSON: () => ({}) });
  document.body.append(el);
  return el;
}

async function open(current: string | null = null, anchor = anchorAt(10, 10)) {
  const onPick = vi.fn();
  openIconPicker({ anchor, current, onPick });
  await loadIconSet().catch(() => {});
  await Promise.resolve();
  return onPick;
}

function search(text: string) {
  const input = q('.wx-icon-picker-search') as HTMLInputElement;
  input.value = text;
  input.dispatchEvent(new Event('input'));
}

// The first import gathers 1,512 files.
beforeAll(() => loadIconSet());

afterEach(() => {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
  document.body.replaceChildren();
});

describe('icon picker', () => {
  it('shows 240 of the whole set without a query, and narrows by name', async () => {
    await open();
    expect(cells()).toHaveLength(240);
    expect(note()).toBe('240 of 1512 icons. Keep typing to narrow.');
    search('calendar');
    expect(cells().length).toBe(11);
    expect([...cells()].every((c) => (c as HTMLElement).title.includes('calendar'))).toBe(true);
    expect(note()).toBe('11 icons.');
    search(' ZZZ ');
    expect(cells()).toHaveLength(0);
    expect(note()).toBe('No icon matches “ZZZ”.');
    expect(iconMarkup('calendar')).toMatch(/^<path/);
  });

  it('marks the current icon only when it is shown', async () => {
    await open('address-book');
    expect(document.querySelectorAll('.is-current')).toHaveLength(1);
    search('house');
    expect(document.querySelectorAll('.is-current')).toHaveLength(0);
  });

  it('picks a cell, resets with "Use default", and closes on Escape without a pick', async () => {
    let onPick = await open();
    search('calendar-blank');
    (cells()[0] as HTMLElement).click();
    expect(onPick).toHaveBeenCalledWith('calendar-blank');
    expect(q('.wx-icon-picker')).toBeNull();
    onPick = await open();
    (q('.wx-icon-picker-reset') as HTMLElement).click();
    expect(onPick).toHaveBeenCalledWith(null);
    onPick = await open();
    const escape = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true, bubbles: true });
    document.body.dispatchEvent(escape);
    expect(escape.defaultPrevented).toBe(true);
    expect(q('.wx-icon-picker')).toBeNull();
    expect(onPick).not.toHaveBeenCalled();
  });

  it('closes on a press outside it, not inside', async () => {
    await open();
    q('.wx-icon-picker-grid')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(q('.wx-icon-picker')).not.toBeNull();
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(q('.wx-icon-picker')).toBeNull();
  });

  it('opens above a bottom-right anchor, 8 px inside the window', async () => {
    await open(null, anchorAt(window.innerWidth - 30, window.innerHeight - 30));
    const popup = q('.wx-icon-picker') as HTMLElement;
    expect(popup.style.left).toBe(`${window.innerWidth - 320 - 8}px`);
    expect(popup.style.top).toBe(`${window.innerHeight - 30 - 352 - 4}px`);
  });

  it('keeps "Loading icons…" when the set fails to load, and "Use default" still works', async () => {
    setIconSetLoader(() => Promise.reject(new Error('offline')));
    const onPick = await open();
    expect(note()).toBe('Loading icons…');
    expect(cells()).toHaveLength(0);
    (q('.wx-icon-picker-reset') as HTMLElement).click();
    expect(onPick).toHaveBeenCalledWith(null);
    setIconSetLoader(() => import('./icon-set'));
  });
});
