// Alt text for a new image and the file name made from it. A camera or screenshot name says
// nothing about the picture, so it gives no guess; a descriptive file name is a good start.

import { prompt } from '../core/dialogs/dialogs.svelte';
import { settings } from '../core/prefs/settings.svelte';

const CAMERA_NAME = /^(?:img|dsc|dscn|dcim|pxl|mvimg|photo|image|pasted|screenshot|screen shot|capture|untitled|scan)[\s_\-\d]*/i;
const THREE_LETTERS = /[A-Za-z]{3}/;

/// The file name (folders and extension dropped) as alt text, or "" when it names nothing.
export function guessAltText(fileName: string): string {
  const last = fileName.replace(/\\/g, '/').split('/').pop() ?? '';
  const dot = last.lastIndexOf('.');
  const stem = dot > 0 ? last.slice(0, dot) : last;
  const camera = CAMERA_NAME.exec(stem);
  if (camera && !THREE_LETTERS.test(stem.slice(camera[0].length))) return '';
  const words = stem
    .replace(/[_-]+/g, ' ')
    .replace(/(\p{Ll})(\p{Lu})/gu, '$1 $2')
    .replace(/\s+/g, ' ')
    .trim();
  if (!THREE_LETTERS.test(words)) return '';
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/// White space collapsed and trimmed, every square bracket escaped for the Markdown image.
export function cleanAltText(text: string): string {
  return text.replace(/\s+/g, ' ').trim().replace(/[[\]]/g, (b) => '\\' + b);
}

export const ALT_PROMPT_TITLE = 'Describe this image';
export const ALT_PROMPT_DETAIL =
  'Alt text is read aloud to people who cannot see the image, and shown when it fails to load. Leave it empty for an image that is only decoration.';

/// The alt text for an image of this file name: the guess when `askAltText` is off, else what
/// the user typed (starting from the guess); null when the user cancelled.
export async function promptAltText(fileName: string): Promise<string | null> {
  const guess = guessAltText(fileName);
  if (!settings.askAltText) return cleanAltText(guess);
  const typed = await prompt(ALT_PROMPT_TITLE, { value: guess, okLabel: 'Add image', detail: ALT_PROMPT_DETAIL, allowEmpty: true });
  return typed === null ? null : cleanAltText(typed);
}

export const NAME_WORDS = 8;
export const NAME_CHARS = 60;

/// The name hint from alt text: escapes removed, the first 8 words, then the first 60
/// characters. The core turns it into the file name.
export function nameFromAlt(alt: string): string {
  const words = alt.replace(/\\([[\]])/g, '$1').split(/\s+/).filter((w) => w !== '').slice(0, NAME_WORDS).join(' ');
  return [...words].slice(0, NAME_CHARS).join('').trim();
}
