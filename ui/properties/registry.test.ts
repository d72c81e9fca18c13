import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { loadTypesRegistry, setKeyType } from './registry.svelte';

const V = '/vault';
let fake: FakeBridge;

beforeEach(() => {
  fake = installFakeBridge().answer('write_wexa_json', null);
  app.contentRoot = V;
  app.typesRegistry = {};
  app.status = '';
});
afterEach(() => vi.useRealTimers());

const written = () => fake.callsOf('write_wexa_json').map((c) => c.args);
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('the types registry', () => {
  it('saves only the types, replacing a key of any case, and null once the last is cleared', async () => {
    app.typesRegistry = { Featured: 'text' };
    expect(setKeyType('featured', 'checkbox')).toBe(true);
    expect(app.typesRegistry).toEqual({ featured: 'checkbox' });
    expect(setKeyType('FEATURED', null)).toBe(true);
    await settle();
    expect(written()).toEqual([
      { vault: V, relPath: '.wexa/types.json', updates: { types: { featured: 'checkbox' } } },
      { vault: V, relPath: '.wexa/types.json', updates: { types: null } },
    ]);
  });

  it('refuses a type for a fixed key', () => {
    expect(setKeyType('Tags', 'text')).toBe(false);
    expect(fake.callsOf('write_wexa_json')).toEqual([]);
  });

  it('ignores a failed save', async () => {
    fake.fail('write_wexa_json', 'disk full');
    expect(setKeyType('count', 'number')).toBe(true);
    await settle();
    expect(app.typesRegistry).toEqual({ count: 'number' });
  });

  it.each([
    ['an object of types', { types: { featured: 'checkbox', x: 'nonsense' } }, { featured: 'checkbox' }],
    ['an array', [1, 2], {}],
    ['types that are an array', { types: ['text'] }, {}],
    ['nothing', null, {}],
  ])('reads %s', async (_n, data, want) => {
    app.typesRegistry = { stale: 'text' };
    fake.answer('read_wexa_json', { data, problem: null });
    await loadTypesRegistry();
    expect(app.typesRegistry).toEqual(want);
  });

  it('shows the problem of a read in the status line for 12 seconds', async () => {
    vi.useFakeTimers();
    fake.answer('read_wexa_json', { data: null, problem: 'types.json is not valid JSON' });
    await loadTypesRegistry();
    expect(app.status).toBe('types.json is not valid JSON');
    vi.advanceTimersByTime(11_999);
    expect(app.status).toBe('types.json is not valid JSON');
    vi.advanceTimersByTime(1);
    expect(app.status).toBe('');
  });
});
