import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { prefsLoad, prefsReset } from '../core/prefs/prefs';
import { settings, settingsReset } from '../core/prefs/settings.svelte';
import { addressName, imageSlug, InsertImageState, sizeSuffix, type InsertImageOpener, type StockPhoto } from './insertImage.svelte';

let fake: FakeBridge;
let done: string[] = [];

function opener(more: Partial<InsertImageOpener> = {}): InsertImageOpener {
  return {
    destination: 'body',
    imageField: 'cover',
    altField: '',
    insertText: (t) => done.push(`text ${t}`),
    setField: (link, alt) => done.push(`field ${link} ${alt}`),
    close: () => done.push('close'),
    saveLocal: async (path, hint) => (done.push(`local ${path} ${hint}`), `./${hint}.png`),
    saveRemote: async (url, hint) => (done.push(`remote ${url} ${hint}`), `./${hint}.jpg`),
    ...more,
  };
}

const photo = (over: Partial<StockPhoto> = {}): StockPhoto => ({
  id: '1',
  thumbUrl: 'https://img.test/t.jpg',
  fullUrl: 'https://img.test/f.jpg',
  pageUrl: 'https://unsplash.test/p/1',
  author: 'Ann Lee',
  authorUrl: 'https://unsplash.test/@ann',
  description: 'Red fox, in snow',
  width: 10,
  height: 10,
  ...over,
});

beforeEach(async () => {
  prefsReset();
  fake = installFakeBridge().answer('prefs_get', {}).answer('prefs_set', null);
  await prefsLoad();
  settingsReset();
  done = [];
  app.settingsOpen = false;
});

describe('the insert-image rules', () => {
  it.each([
    ['Café au lait', 'cafe-au-lait'],
    ['  Hello, World!  ', 'hello-world'],
    ['***', 'image'],
    ['Ünïcödé 2024', 'unicode-2024'],
  ])('imageSlug(%j) is %s', (text, want) => expect(imageSlug(text)).toBe(want));

  it.each([
    ['640', 'abc', '|640'],
    ['640', '480', '|640x480'],
    ['123456', '', ''],
    ['', '480', ''],
    [' 64 ', ' 48 ', '|64x48'],
  ])('size %j x %j gives %j', (w, h, want) => expect(sizeSuffix(w, h)).toBe(want));

  it('names the insertion by alt text, picked file, address segment, then query', () => {
    const s = new InsertImageState(opener());
    expect(s.name).toBe('');
    s.query = 'sunny beach';
    expect(s.name).toBe('sunny-beach');
    s.setAddress('https://x.test/a/photo%201.JPG?w=2');
    expect(s.name).toBe('photo-1');
    expect(addressName('not an address')).toBe('image');
    expect(addressName('https://x.test/')).toBe('image');
    s.picked = '/home/me/My Trip.png';
    expect(s.name).toBe('my-trip');
    s.alt = 'Café au lait';
    expect(s.name).toBe('cafe-au-lait');
  });

  it('is ready only with the used zone`s input; link mode needs no name', () => {
    const s = new InsertImageState(opener());
    expect(s.ready).toBe(false);
    s.setAddress('ftp://x.test/a.png');
    expect([s.source, s.ready]).toEqual(['url', false]);
    s.setAddress('https://x.test/');
    expect(s.ready).toBe(true);
    s.addressMode = 'link';
    expect(s.ready).toBe(true);
    s.setAddress('https://x.test/a b.png');
    expect(s.ready).toBe(false);
    s.setAddress('   ');
    expect(s.source).toBe('none');
    s.picked = '/p/a.png';
    s.setAddress('');
    expect([s.source, s.ready]).toEqual(['local', true]);
  });

  it('needs a key per provider; Unsplash also runs on a proxy alone', () => {
    const s = new InsertImageState(opener());
    const needs = () => (['unsplash', 'pexels', 'pixabay'] as const).map((p) => s.keyNeeded(p));
    expect(needs()).toEqual([true, true, true]);
    settings.unsplashProxy = 'https://proxy.test/';
    settings.pixabayKey = ' k ';
    expect(needs()).toEqual([false, true, false]);
    settings.stockProvider = 'pexels';
    expect(s.searchMessage).toBe('Pexels needs a free API key. ');
  });

  it('searches with the trimmed key, the proxy as stored and page 1; a failure clears the results', async () => {
    settings.unsplashProxy = ' https://proxy.test/ ';
    settings.stockOrientation = 'landscape';
    fake.answer('search_stock_images', [photo()]);
    const s = new InsertImageState(opener());
    s.query = '  fox ';
    await s.search();
    expect(fake.callsOf('search_stock_images')[0].args).toEqual({ provider: 'unsplash', query: 'fox', page: 1, orientation: 'landscape', apiKey: '', proxy: ' https://proxy.test/ ' });
    expect(s.results).toHaveLength(1);
    fake.answer('search_stock_images', []);
    await s.search();
    expect(s.searchMessage).toBe('No photos matched “fox”.');
    fake.fail('search_stock_images', 'The Unsplash proxy in Settings is not an http(s) URL.');
    await s.search();
    expect([s.results.length, s.searchMessage]).toEqual([0, 'The Unsplash proxy in Settings is not an http(s) URL.']);
  });

  it('a photo fills blank alt text from the query or the description, and keeps typed text', () => {
    const s = new InsertImageState(opener());
    s.selectPhoto(photo());
    expect(s.alt).toBe('Red fox');
    s.alt = '';
    s.query = 'fox';
    s.selectPhoto(photo());
    expect(s.alt).toBe('fox');
    s.alt = 'My own words';
    s.selectPhoto(photo({ id: '2' }));
    expect([s.alt, s.source]).toEqual(['My own words', 'search']);
  });

  it('inserts body images with size and attribution, field links, and shows failures', async () => {
    settings.stockAttribution = true;
    const s = new InsertImageState(opener());
    s.selectPhoto(photo());
    s.width = '640';
    s.height = 'abc';
    await s.insert();
    expect(done).toEqual([
      'remote https://img.test/f.jpg red-fox',
      'text ![Red fox|640](./red-fox.jpg)\n\n*Photo by [Ann Lee](https://unsplash.test/@ann) on [Unsplash](https://unsplash.test/p/1)*',
    ]);
    done = [];
    const f = new InsertImageState(opener({ destination: 'field' }));
    f.setAddress('https://x.test/a.png');
    f.addressMode = 'link';
    f.width = '640';
    await f.insert();
    expect(done).toEqual(['field https://x.test/a.png ']);
    const failing = new InsertImageState(opener({ saveLocal: () => Promise.reject(new Error('file type not allowed: .heic')) }));
    failing.picked = '/p/a.heic';
    failing.source = 'local';
    await failing.insert();
    expect([failing.error, failing.busy]).toEqual(['file type not allowed: .heic', false]);
  });

  it('switching provider stores it and searches again when there is a query', async () => {
    settings.pexelsKey = 'k';
    fake.answer('search_stock_images', [photo()]);
    const s = new InsertImageState(opener());
    s.switchProvider('pexels');
    expect(fake.callsOf('search_stock_images')).toHaveLength(0);
    s.query = 'fox';
    s.switchProvider('pexels');
    await Promise.resolve();
    expect(settings.stockProvider).toBe('pexels');
    expect(fake.callsOf('search_stock_images')[0].args).toMatchObject({ provider: 'pexels', apiKey: 'k' });
  });
});
