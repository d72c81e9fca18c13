// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Component, ComponentEdit } from '../editor/components';
import ComponentBuilder from './ComponentBuilder.svelte';

// jsdom lays nothing out, so it has no scrolling of elements.
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});
afterEach(() => cleanup());

const astro = (name: string, props: Component['props'] = [], importPath = `~/components/${name}.astro`): Component => ({
  name,
  importPath,
  framework: 'astro',
  acceptsChildren: false,
  props,
});
const react: Component = {
  name: 'Counter',
  importPath: '~/components/Counter.tsx',
  framework: 'react',
  acceptsChildren: false,
  props: [{ name: 'start', type: 'number', optional: false }],
};

type Sent = { kind: 'insert' | 'replace'; name: string; enabled: string[]; directive: string };

function builder(components: Component[], edit: ComponentEdit | null = null) {
  const sent: Sent[] = [];
  let closed = 0;
  const view = render(ComponentBuilder, {
    components,
    edit,
    onInsert: (c: Component, enabled: Set<string>, directive: string) => sent.push({ kind: 'insert', name: c.name, enabled: [...enabled], directive }),
    onReplace: (_e: ComponentEdit, c: Component, enabled: Set<string>, directive: string) =>
      sent.push({ kind: 'replace', name: c.name, enabled: [...enabled], directive }),
    onClose: () => closed++,
  });
  const names = () => [...view.container.querySelectorAll('.wx-cb-row .wx-cb-name')].map((e) => e.textContent);
  const key = (k: string) => fireEvent.keyDown(window, { key: k });
  return { ...view, sent, closed: () => closed, names, key };
}

const editOf = (component: Component, enabledProps: string[], directive: string): ComponentEdit => ({
  from: 0,
  to: 10,
  expectedRaw: '<X />',
  component,
  enabledProps,
  directive,
  directiveValue: '',
  propValues: {},
  children: null,
});

describe('component builder', () => {
  it('ranks by name start, name, then import path, and lists 80 at most', async () => {
    const b = builder([astro('InfoCard'), astro('Hero', [], '~/components/card/Hero.astro'), astro('CardGrid'), astro('Card'), astro('Other')]);
    await fireEvent.input(b.container.querySelector('.wx-cb-input')!, { target: { value: ' card' } });
    expect(b.names()).toEqual(['Card', 'CardGrid', 'InfoCard', 'Hero']);
    await fireEvent.input(b.container.querySelector('.wx-cb-input')!, { target: { value: 'zzz' } });
    expect(b.container.querySelector('.wx-cb-empty')!.textContent).toBe('No matching components.');
    b.unmount();
    const many = builder(Array.from({ length: 120 }, (_, i) => astro(`C${i}`)));
    expect(many.names()).toHaveLength(80);
  });

  it('inserts an Astro component without props at once', async () => {
    const b = builder([astro('Divider')]);
    await b.key('Enter');
    expect(b.sent).toEqual([{ kind: 'insert', name: 'Divider', enabled: [], directive: 'none' }]);
    expect(b.closed()).toBe(1);
  });

  it('offers hydration for a framework component, client:idle first, and sends the choice', async () => {
    const b = builder([react]);
    await fireEvent.click(b.getByText('Counter'));
    expect(b.getByText('Hydration')).toBeTruthy();
    expect(b.container.querySelector('.wx-cb-directive.active')!.textContent).toBe('client:idle');
    expect(b.container.querySelector('.wx-cb-prop.active .wx-cb-badge')!.textContent).toBe('required');
    // Escape goes back to the list while inserting.
    await b.key('Escape');
    expect(b.names()).toEqual(['Counter']);
    await b.key('Enter');
    await fireEvent.click(b.getByText('client:visible'));
    await b.key('Enter');
    expect(b.sent).toEqual([{ kind: 'insert', name: 'Counter', enabled: ['start'], directive: 'client:visible' }]);
  });

  it('edits a tag: a leftover directive of an Astro component becomes none, an undeclared attribute stays', async () => {
    const card = astro('Card', [{ name: 'title', type: 'string', optional: false }]);
    const b = builder([card], editOf(card, ['title', 'tone'], 'client:load'));
    expect(b.getByRole('dialog').getAttribute('aria-label')).toBe('Edit MDX component');
    expect(b.queryByText('Hydration')).toBeNull();
    const props = [...b.container.querySelectorAll('.wx-cb-prop')].map((e) => [e.querySelector('.wx-cb-prop-name')!.textContent, e.classList.contains('active'), e.textContent!.includes('required')]);
    expect(props).toEqual([
      ['title', true, true],
      ['tone', true, false],
    ]);
    await fireEvent.click(b.getByText('Update'));
    expect(b.sent).toEqual([{ kind: 'replace', name: 'Card', enabled: ['title', 'tone'], directive: 'none' }]);
    b.unmount();
    // Escape while editing closes.
    const again = builder([card], editOf(card, ['title'], 'none'));
    await again.key('Escape');
    expect([again.closed(), again.sent]).toEqual([1, []]);
  });

  it('says where to look when there are no components', () => {
    const b = builder([]);
    expect(b.container.querySelector('.wx-cb-empty')!.textContent).toBe('No components found. Check the components directory in Settings → Content.');
  });
});
