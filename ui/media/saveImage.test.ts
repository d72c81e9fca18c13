import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { prefsLoad, prefsReset } from '../core/prefs/prefs';
import { settings, settingsReset } from '../core/prefs/settings.svelte';
import { clipboardExtension, saveImage } from './saveImage';

const V = '/v';
let fake: FakeBridge;

beforeEach(async () => {
  prefsReset();
  fake = installFakeBridge().answer('prefs_get', {}).answer('prefs_set', null);
  await prefsLoad();
  settingsReset();
  app.contentRoot = V;
  fake.answer('import_image', (a: Record<string, unknown>) => `${a.vault}/${a.relDir}/${a.nameHint}.jpg`);
  fake.answer('write_binary_file', (a: Record<string, unknown>) => `${a.vault}/${a.relDir}/${a.name}`);
  fake.answer('plugin:image|shrink', null);
});

describe('saving an image', () => {
  it('imports a file under the hint or its own name, and shrinks it with the settings', async () => {
    fake.answer('plugin:image|shrink', { width: 2400, height: 1800, from: 4000 });
    settings.imageQuality = 70;
    expect(await saveImage('/home/me/big photo.jpg', V, 'img', 'unused', '')).toEqual({
      abs: `${V}/img/big photo.jpg`,
      shrunk: { width: 2400, from: 4000 },
      name: 'big photo.jpg',
    });
    expect(fake.callsOf('import_image')[0].args).toEqual({ vault: V, relDir: 'img', nameHint: 'big photo', sourceAbs: '/home/me/big photo.jpg' });
    expect(fake.callsOf('plugin:image|shrink')[0].args).toEqual({ vault: V, path: `${V}/img/big photo.jpg`, maxWidth: 2400, quality: 70 });
    expect((await saveImage('/home/me/x.jpg', V, '', '', 'A fox')).abs).toBe(`${V}//A fox.jpg`);
  });

  it('keeps the stored file when shrinking is off, not smaller, or fails', async () => {
    settings.imageMaxWidth = 0;
    expect((await saveImage('/p/a.jpg', V, '', '', '')).shrunk).toBeNull();
    expect(fake.callsOf('plugin:image|shrink')).toHaveLength(0);
    settings.imageMaxWidth = 2400;
    fake.fail('plugin:image|shrink', 'decoder broke');
    expect(await saveImage('/p/a.jpg', V, '', '', '')).toMatchObject({ abs: `${V}//a.jpg`, shrunk: null });
  });

  it('three saves in a row with no hint keep their own names; image.png counts as unnamed', async () => {
    const names: string[] = [];
    for (const path of ['/d/red.jpg', '/d/green.jpg', '/d/blue.jpg']) names.push((await saveImage(path, V, 'i', '', '')).abs);
    expect(names).toEqual([`${V}/i/red.jpg`, `${V}/i/green.jpg`, `${V}/i/blue.jpg`]);

    const pasted = new File([new Uint8Array([1, 2])], 'image.png', { type: 'image/png' });
    expect(await saveImage(pasted, V, 'i', 'pasted-2024-01-01-123', '')).toMatchObject({ abs: `${V}/i/pasted-2024-01-01-123.png`, name: '' });
    const named = new File([new Uint8Array([3])], 'fox.jpeg', { type: 'image/jpeg' });
    expect(await saveImage(named, V, 'i', 'dflt', '')).toMatchObject({ abs: `${V}/i/fox.jpg`, name: 'fox.jpeg' });
    expect(await saveImage(named, V, 'i', 'dflt', 'a red fox')).toMatchObject({ abs: `${V}/i/a red fox.jpg` });
    expect(fake.callsOf('write_binary_file')[0].args.bytes).toEqual([1, 2]);
  });

  it.each([
    ['image/png', 'png'],
    ['image/jpeg', 'jpg'],
    ['image/svg+xml', 'svg'],
    ['image/webp', 'webp'],
    ['', 'png'],
  ])('a clipboard %j is stored as .%s', (type, ext) => expect(clipboardExtension(type)).toBe(ext));

  it('passes the core`s refusal on unchanged', async () => {
    fake.fail('import_image', 'file type not allowed: .heic');
    await expect(saveImage('/p/a.heic', V, '', '', '')).rejects.toThrow('file type not allowed: .heic');
  });
});
