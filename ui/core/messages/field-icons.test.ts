import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fake-bridge';
import { prefsLoad, prefsReset } from '../prefs/prefs';
import { appHooks } from '../hooks';
import { fieldIconFor, loadFieldIcons, setFieldIcon } from './field-icons';

let fake: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  prefsReset();
  fake = installFakeBridge().answer('prefs_set', null);
});
afterEach(() => vi.useRealTimers());

const sentIcons = () => fake.callsOf('prefs_set').map((c) => (c.args.value as Record<string, unknown>).fieldIcons);

it('stores under the trimmed lower-cased name, removes on an empty icon, and saves the map', async () => {
  fake.answer('prefs_get', { fieldIcons: { Hero: 'image', blank: '', n: 3 } });
  await prefsLoad();
  appHooks.loadFieldIcons!();
  expect([fieldIconFor('hero'), fieldIconFor('blank'), fieldIconFor('n')]).toEqual(['image', null, null]);

  setFieldIcon('Title ', 'book-open');
  expect(fieldIconFor(' TITLE')).toBe('book-open');
  vi.advanceTimersByTime(200);
  expect(sentIcons()).toEqual([{ hero: 'image', title: 'book-open' }]);

  setFieldIcon('title', '');
  setFieldIcon('  ', 'star');
  vi.advanceTimersByTime(200);
  expect(fieldIconFor('title')).toBeNull();
  expect(sentIcons().at(-1)).toEqual({ hero: 'image' });
});

it('keeps the map when the stored value is not an object', async () => {
  fake.answer('prefs_get', { fieldIcons: { date: 'calendar' } });
  await prefsLoad();
  loadFieldIcons();
  fake.answer('prefs_get', { fieldIcons: ['broken'] });
  prefsReset();
  await prefsLoad();
  loadFieldIcons();
  expect(fieldIconFor('date')).toBe('calendar');
});
