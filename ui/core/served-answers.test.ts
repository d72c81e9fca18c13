// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { invoke, setTransport, type Transport } from './bridge';
import { resetServedAnswers } from './served-answers';

let asked: string[] = [];
const host: Transport = {
  call: async (cmd) => {
    asked.push(cmd);
    return `${cmd} from the host`;
  },
  listen: () => () => {},
};

function serve(answers: unknown, parent: HTMLElement = document.head) {
  const block = document.createElement('script');
  block.type = 'application/json';
  block.id = 'wexa-served-answers';
  block.textContent = typeof answers === 'string' ? answers : JSON.stringify(answers);
  parent.append(block);
  return block;
}

beforeEach(() => {
  asked = [];
  resetServedAnswers();
  setTransport(host);
});
afterEach(() => {
  document.head.replaceChildren();
  document.body.replaceChildren();
  setTransport(null);
});

describe('answers served in the page', () => {
  it('answer the first call of each command without asking, then leave the asking to the host', async () => {
    const block = serve({
      prefs_get: { ok: { settings: { commitTemplate: '</script>' } } },
      startup_vault: { ok: null },
      list_vault: { err: 'The folder is gone.' },
    });
    expect(await invoke('prefs_get')).toEqual({ settings: { commitTemplate: '</script>' } });
    expect(await invoke('startup_vault')).toBeNull();
    await expect(invoke('list_vault')).rejects.toThrow('The folder is gone.');
    expect(block.isConnected).toBe(false);
    expect(asked).toEqual([]);
    expect(await invoke('prefs_get')).toBe('prefs_get from the host');
    expect(await invoke('startup_vault')).toBe('startup_vault from the host');
    expect(asked).toEqual(['prefs_get', 'startup_vault']);
  });

  it('drop the preferences once the page has written them before asking', async () => {
    serve({ prefs_get: { ok: { old: true } }, startup_vault: { ok: '/v' } });
    await invoke('prefs_set', { value: { new: true } });
    expect(await invoke('prefs_get')).toBe('prefs_get from the host');
    expect(await invoke('startup_vault')).toBe('/v');
    expect(asked).toEqual(['prefs_set', 'prefs_get']);
  });

  it.each([
    ['a block outside the head', () => serve({ prefs_get: { ok: { forged: true } } }, document.body)],
    ['a block that does not parse', () => serve('{"prefs_get":')],
    ['no block', () => null],
  ])('leave every call to the host with %s', async (_name, place) => {
    place();
    expect(await invoke('prefs_get')).toBe('prefs_get from the host');
    expect(asked).toEqual(['prefs_get']);
  });
});
