// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { collectionDefinition } from '../../core/project/definition-fixture';
import NewEntryDialog from './NewEntryDialog.svelte';
import type { PlanType } from './plan';

const docs = collectionDefinition({ id: 'docs', name: 'Docs', folder: 'docs', orderField: 'order', categoryField: 'category' }) as PlanType;
const blog = collectionDefinition({ id: 'blog', name: 'Blog', folder: 'blog', pattern: ['*.mdx'], routed: true }) as PlanType;
const notes = [
  { relPath: 'docs/guides/a.md', frontmatter: {} },
  { relPath: 'docs/guides/b.md', frontmatter: {} },
  { relPath: 'docs/reference/c.md', frontmatter: {} },
];

function open(over: Record<string, unknown> = {}) {
  const onCreate = vi.fn(async () => {});
  const onClose = vi.fn();
  const view = render(NewEntryDialog, {
    types: [docs, blog],
    defaultTypeId: 'docs',
    defaultSection: 'reference',
    defaultTitle: null,
    notes,
    tree: [],
    contentRoot: '/v',
    keepsTitles: () => false,
    onCreate,
    onClose,
    ...over,
  });
  const q = <T extends Element>(s: string) => view.container.querySelector<T>(s);
  const button = (label: RegExp) => [...view.container.querySelectorAll('button')].find((b) => label.test(b.textContent ?? ''))!;
  return { ...view, q, button, onCreate, onClose };
}

describe('the new-entry dialog', () => {
  it('plans the path, submits on Enter and clears the choices when the collection changes', async () => {
    const d = open();
    const title = d.q<HTMLInputElement>('input[placeholder="Title"]')!;
    expect(document.activeElement).toBe(title);
    const create = d.button(/^Create$/);
    expect(create.disabled).toBe(true);
    await fireEvent.input(title, { target: { value: '   ' } });
    expect(create.disabled).toBe(true);
    await fireEvent.input(title, { target: { value: 'Install Guide' } });
    // The preselected section is taken; no "Top level" since every entry sits in a section.
    expect(d.q<HTMLSelectElement>('select')!.value).toBe('reference');
    expect([...d.q<HTMLSelectElement>('select')!.options].map((o) => o.textContent)).toEqual(['Guides', 'Reference']);
    expect(d.q('[data-testid="planned-path"]')!.textContent).toBe('docs/reference/install-guide.md');
    await fireEvent.input(d.q<HTMLInputElement>('input[placeholder="Append"]')!, { target: { value: '2' } });
    await fireEvent.input(d.q<HTMLInputElement>('input[placeholder="Optional"]')!, { target: { value: ' Tips ' } });
    await fireEvent.keyDown(title, { key: 'Enter' });
    expect(d.onCreate).toHaveBeenCalledWith('docs', 'Install Guide', { section: 'reference', order: 2, category: 'Tips' });

    await fireEvent.click(d.q('[role="radio"]:not(.is-active)')!);
    await tick();
    expect(d.q('select')).toBeNull();
    expect(d.q('input[placeholder="Append"]')).toBeNull();
    await fireEvent.click(d.q('[role="radio"]:not(.is-active)')!);
    await tick();
    expect([d.q<HTMLInputElement>('input[placeholder="Append"]')!.value, d.q<HTMLSelectElement>('select')!.value]).toEqual(['', 'guides']);
  });

  it('an order of letters does nothing', async () => {
    const d = open();
    await fireEvent.input(d.q<HTMLInputElement>('input[placeholder="Title"]')!, { target: { value: 'X' } });
    await fireEvent.input(d.q<HTMLInputElement>('input[placeholder="Append"]')!, { target: { value: 'abc' } });
    await fireEvent.click(d.button(/^Create$/));
    expect(d.onCreate).not.toHaveBeenCalled();
  });

  it('the pattern warning turns Create into "Create anyway" and holds plain Enter', async () => {
    const d = open({ defaultTypeId: 'blog', defaultSection: null });
    const title = d.q<HTMLInputElement>('input[placeholder="Title"]')!;
    await fireEvent.input(title, { target: { value: 'Hello' } });
    expect(d.q('[role="alert"]')!.textContent!.trim()).toBe(
      "Blog only loads files matching *.mdx, so this page would not be on your site. If that's wrong, you can still create it.",
    );
    expect(d.q('[role="alert"] code')!.textContent).toBe('*.mdx');
    expect(d.q('[title="The address this page will have on your site"]')!.textContent).toBe('/hello/');
    await fireEvent.keyDown(title, { key: 'Enter' });
    expect(d.onCreate).not.toHaveBeenCalled();
    await fireEvent.click(d.button(/^Create anyway$/));
    expect(d.onCreate).toHaveBeenCalledWith('blog', 'Hello', {});
  });

  it('Escape and the backdrop close it; clicks inside do not', async () => {
    const d = open();
    await fireEvent.click(d.q('[role="dialog"]')!);
    expect(d.onClose).not.toHaveBeenCalled();
    await fireEvent.click(d.q('.wx-modal-backdrop')!);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(d.onClose).toHaveBeenCalledTimes(2);
  });
});
