// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { describe, expect, it } from 'vitest';
import InsertImageDialog from './InsertImageDialog.svelte';
import type { InsertImageOpener } from './insertImage.svelte';

const opener = (more: Partial<InsertImageOpener>): InsertImageOpener => ({
  destination: 'body',
  imageField: '',
  altField: '',
  insertText: () => {},
  setField: () => {},
  close: () => {},
  saveLocal: async () => '',
  saveRemote: async () => '',
  ...more,
});

describe('the insert-image dialog', () => {
  it('disables the field destination without an image field and names the alt field with one', async () => {
    const none = render(InsertImageDialog, { opener: opener({}) }).container;
    const fieldButton = none.querySelector<HTMLButtonElement>('.wx-ii-dest-field')!;
    expect([fieldButton.disabled, fieldButton.title]).toEqual([true, 'This collection has no image field']);
    none.remove();

    const some = render(InsertImageDialog, { opener: opener({ imageField: 'heroImage', altField: 'heroAlt', destination: 'field' }) }).container;
    expect(some.querySelector<HTMLButtonElement>('.wx-ii-dest-field')!.title).toBe('Set the heroImage field');
    expect(some.querySelector('.wx-ii-also')?.textContent).toBe('Also written to heroAlt');
    expect(some.querySelector('.wx-ii-width')).toBeNull();
  });

  it('shows the size suffix it will insert, and closes on Escape and on a backdrop click', async () => {
    let closed = 0;
    const { container } = render(InsertImageDialog, { opener: opener({ close: () => closed++ }) });
    await fireEvent.input(container.querySelector('.wx-ii-alt')!, { target: { value: 'Fox' } });
    await fireEvent.input(container.querySelector('.wx-ii-width')!, { target: { value: '640' } });
    await tick();
    expect(container.querySelector('.wx-ii-inserts')?.textContent).toBe('Inserts as ![Fox|640](…)');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    const backdrop = container.querySelector('.wx-ii-backdrop')!;
    await fireEvent.mouseDown(container.querySelector('.wx-ii')!);
    await fireEvent.click(backdrop);
    expect(closed).toBe(1);
    await fireEvent.mouseDown(backdrop);
    await fireEvent.click(backdrop);
    expect(closed).toBe(2);
  });
});
