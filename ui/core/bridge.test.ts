import { afterEach, describe, expect, it } from 'vitest';
import { invoke, listen, setTransport, type Transport } from './bridge';

afterEach(() => setTransport(null));

describe('bridge', () => {
  it('passes calls to the transport and rejections through unchanged', async () => {
    const calls: [string, unknown][] = [];
    const t: Transport = {
      call: async (cmd, args) => {
        calls.push([cmd, args]);
        if (cmd === 'bad') throw new Error('path escapes vault');
        return 42;
      },
      listen: () => () => {},
    };
    setTransport(t);
    expect(await invoke('good', { a: 1 })).toBe(42);
    await expect(invoke('bad')).rejects.toThrow('path escapes vault');
    expect(calls).toEqual([['good', { a: 1 }], ['bad', {}]]);
  });

  it('without a host, rejects instead of throwing', async () => {
    await expect(invoke('x')).rejects.toThrow('not running inside one of its hosts');
    expect(() => listen('e', () => {})).toThrow();
  });
});
