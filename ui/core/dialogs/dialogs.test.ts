// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { confirm, dialogs, folderToCreate, pickFolder, prompt, stemSelection } from './dialogs.svelte';

describe('dialog store', () => {
  it('answers a pending request as cancelled when its slot is asked again', async () => {
    const first = prompt('One');
    const second = prompt('Two', { value: '  kept  ' });
    await expect(first).resolves.toBeNull();
    expect(dialogs.prompt?.request.title).toBe('Two');
    dialogs.prompt!.answer(dialogs.prompt!.request.value);
    await expect(second).resolves.toBe('kept');

    const yes = confirm('Sure?');
    const again = confirm('Really?');
    await expect(yes).resolves.toBe(false);
    dialogs.confirm!.answer(true);
    await expect(again).resolves.toBe(true);

    const pick = pickFolder(['blog']);
    void pickFolder(['docs']);
    await expect(pick).resolves.toBeNull();
    dialogs.folder!.answer(null);
    expect(dialogs.open).toBe(false);
  });

  it.each([
    ['notes.md', [0, 5]],
    ['.env', [0, 4]],
    ['archive.tar.gz', [0, 11]],
    ['README', [0, 6]],
  ])('selects the stem of %s', (value, want) => expect(stemSelection(value)).toEqual(want));

  it.each([
    ['/blog/2024/', 'blog/2024'],
    ['  drafts  ', 'drafts'],
    ['///', null],
    ['   ', null],
  ])('Shift+Enter on %j creates %j', (typed, want) => expect(folderToCreate(typed)).toBe(want));
});
