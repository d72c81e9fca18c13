import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { prefsLoad, prefsReset } from '../core/prefs/prefs';
import { settings, settingsReset } from '../core/prefs/settings.svelte';
import { guessAltText, nameFromAlt, promptAltText } from './altText';

describe('alt text and names', () => {
  it.each([
    ['IMG_20240101_1234.jpg', ''],
    ['holiday_photo.png', 'Holiday photo'],
    ['/home/me/Pictures/Screenshot 2024-01-01 at 10.22.31.png', ''],
    ['image.png', ''],
    ['PXL_20231224_101010123.MP.jpg', ''],
    ['photo_of_my-dog.jpeg', 'Photo of my dog'],
    ['sunsetOverTheBay.webp', 'Sunset Over The Bay'],
    ['dsc-0042-beach.jpg', 'Dsc 0042 beach'],
    ['a1_b2.png', ''],
    ['über_straße.png', 'Über straße'],
    ['crème brûlée.png', ''],
  ])('guessAltText(%j) is %j', (name, want) => expect(guessAltText(name)).toBe(want));

  it.each([
    ['A red fox', 'A red fox'],
    ['one two three four five six seven eight nine ten', 'one two three four five six seven eight'],
    ['a \\[bracketed\\] word', 'a [bracketed] word'],
    ['Pneumonoultramicroscopicsilicovolcanoconiosis and supercalifragilisticexpialidocious words', 'Pneumonoultramicroscopicsilicovolcanoconiosis and supercalif'],
  ])('nameFromAlt(%j) is %j', (alt, want) => expect(nameFromAlt(alt)).toBe(want));

  describe('the prompt', () => {
    beforeEach(async () => {
      prefsReset();
      installFakeBridge().answer('prefs_get', {}).answer('prefs_set', null);
      await prefsLoad();
      settingsReset();
    });

    it('gives the cleaned guess without asking when askAltText is off', async () => {
      settings.askAltText = false;
      expect(await promptAltText('holiday_photo.png')).toBe('Holiday photo');
      expect(dialogs.prompt).toBeNull();
    });

    it('asks with the guess, escapes brackets and collapses blanks; Cancel gives null', async () => {
      const typed = promptAltText('holiday_photo.png');
      expect(dialogs.prompt?.request).toMatchObject({ title: 'Describe this image', value: 'Holiday photo', okLabel: 'Add image', allowEmpty: true });
      dialogs.prompt?.answer('  a [big]   fox ');
      expect(await typed).toBe('a \\[big\\] fox');
      const cancelled = promptAltText('x.png');
      dialogs.prompt?.answer(null);
      expect(await cancelled).toBeNull();
    });
  });
});
