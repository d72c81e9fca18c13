// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { collectionDefinition } from '../core/project/definition-fixture';
import { entryRows } from './model';
import Card from './Card.svelte';

afterEach(() => cleanup());

const def = collectionDefinition({ id: 'docs', folder: 'docs', orderField: 'order' });
const rowOf = (frontmatter: Record<string, unknown>) => entryRows([{ path: '/v/docs/a.md', relPath: 'docs/a.md', frontmatter }], def, [def])[0];
const draw = (frontmatter: Record<string, unknown>, view: 'cards' | 'list') => {
  installFakeBridge();
  const noop = () => {};
  return render(Card, { row: rowOf(frontmatter), def, view, selected: false, issues: [], inside: 0, ownPage: false, showOrder: true, onedit: noop, onpick: noop, onmenu: noop, ondraft: noop, onsection: noop })
    .container;
};
const text = (root: HTMLElement, selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent?.trim());

describe('a list row', () => {
  it.each([
    ['its order number', { title: 'A', order: 3 }, '.wx-dash-order', ['3']],
    ['its sidebar label', { title: 'A', sidebar: { label: 'Short' } }, '.wx-dash-sidebar-label', ['Sidebar: Short']],
    ['no sidebar label that is the title', { title: 'A', sidebar: { label: 'A' } }, '.wx-dash-sidebar-label', []],
    ['its badge', { title: 'A', sidebar: { badge: { text: 'Beta', variant: 'caution' } } }, '.wx-dash-badge.is-caution', ['Beta']],
    ['that the sidebar hides it', { title: 'A', sidebar: { hidden: true } }, '.wx-dash-pill', ['Hidden from sidebar']],
  ])('shows %s', (_what, fm, selector, want) => {
    expect(text(draw(fm, 'list'), selector)).toEqual(want);
  });
});
