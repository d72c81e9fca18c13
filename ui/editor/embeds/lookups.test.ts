import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../core/testing/fake-bridge';
import { fetch_cached, fetch_html, fetch_json, forgetLookups } from './lookups';

let bridge: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  forgetLookups();
  bridge = installFakeBridge();
});
afterEach(() => vi.useRealTimers());

const answer = (status: number, text: string, overCap = false) => ({ status, url: 'https://x.org/', contentType: '', text, overCap });

describe('fetch_cached', () => {
  it('remembers a failure for five minutes, then asks again', async () => {
    let calls = 0;
    const failing = async () => {
      calls++;
      throw new Error('HTTP 500');
    };
    await expect(fetch_cached('k', failing)).rejects.toThrow('HTTP 500');
    vi.advanceTimersByTime(240_000);
    await expect(fetch_cached('k', failing)).rejects.toThrow('recently failed');
    expect(calls).toBe(1);
    vi.advanceTimersByTime(60_000);
    await expect(fetch_cached('k', async () => 'fresh')).resolves.toBe('fresh');
  });

  it('keeps 50 answers, dropping the oldest stored even when it was just read', async () => {
    for (let i = 0; i < 50; i++) await fetch_cached(`k${i}`, async () => i);
    expect(await fetch_cached('k0', async () => -1)).toBe(0);
    await fetch_cached('k50', async () => 50);
    expect(await fetch_cached('k1', async () => -1)).toBe(1);
    expect(await fetch_cached('k0', async () => -1)).toBe(-1);
  });

  it('shares one lookup in flight', async () => {
    let calls = 0;
    let release!: (v: string) => void;
    const loader = () => {
      calls++;
      return new Promise<string>((r) => (release = r));
    };
    const a = fetch_cached('same', loader);
    const b = fetch_cached('same', loader);
    await Promise.resolve();
    release('v');
    expect(await Promise.all([a, b])).toEqual(['v', 'v']);
    expect(calls).toBe(1);
  });
});

describe('requests through the shell', () => {
  it.each([
    ['200 JSON', answer(200, '{"a":1}'), { a: 1 }, null],
    ['404', answer(404, 'nope'), null, 'HTTP 404'],
    ['over the cap', answer(200, '{"a":', true), null, 'answer too large'],
  ])('fetch_json: %s', async (_n, reply, want, error) => {
    bridge.answer('plugin:http|get', reply);
    const p = fetch_json('https://api.example.org/repos/o/r', 'application/vnd.github.v3+json');
    if (error) await expect(p).rejects.toThrow(error);
    else await expect(p).resolves.toEqual(want);
    expect(bridge.callsOf('plugin:http|get')[0].args).toEqual({ url: 'https://api.example.org/repos/o/r', accept: 'application/vnd.github.v3+json' });
  });

  it('fetch_html asks for HTML and takes even a cut page', async () => {
    bridge.answer('plugin:http|get', answer(200, '<title>T</title>', true));
    expect(await fetch_html('https://x.org/')).toBe('<title>T</title>');
    expect(bridge.callsOf('plugin:http|get')[0].args.accept).toBe('text/html');
    bridge.answer('plugin:http|get', answer(503, ''));
    await expect(fetch_html('https://x.org/')).rejects.toThrow('HTTP 503');
  });

  it('never calls the page fetch', async () => {
    const pageFetch = vi.spyOn(globalThis, 'fetch');
    bridge.answer('plugin:http|get', answer(200, '{}'));
    await fetch_json('https://x.org/a.json');
    await fetch_html('https://x.org/');
    expect(pageFetch).not.toHaveBeenCalled();
    pageFetch.mockRestore();
  });
});
