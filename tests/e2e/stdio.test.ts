// The stdio transport: answers in finishing order, a throwing task answers and the host lives on.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { startStdio } from './support/stdio';
import { hostBinary, tempDir } from './support/host';

describe('wexa-headless --stdio', () => {
  it('answers tasks in the order they finish and survives a throwing task', async () => {
    const config = await tempDir();
    const host = startStdio(['--config-dir', config.path]);
    // The first task runs until the test releases it, so it is still running however slow the
    // machine is when the later ones are answered.
    host.send({ id: 1, cmd: 'test_hold', args: { key: 'first' } });
    host.send({ id: 2, cmd: 'test_sleep', args: { ms: 20 } });
    host.send({ id: 3, cmd: 'test_throw', args: {} });
    const first = await host.next(2);
    expect(first).toContainEqual({ id: 3, err: 'Wexa hit an unexpected problem running test_throw: test_throw always throws' });
    expect(first).toContainEqual({ id: 2, ok: 20 });
    host.send({ id: 4, cmd: 'reveal_window', args: {} });
    expect(await host.next(1)).toEqual([{ id: 4, ok: null }]);
    host.send({ id: 5, cmd: 'test_release', args: { key: 'first' } });
    const last = await host.next(2);
    expect(last).toContainEqual({ id: 5, ok: null });
    expect(last).toContainEqual({ id: 1, ok: 'first' });
    expect(await host.stop()).toBe(0);
    await config.remove();
  });

  it('refuses a line over the request bound with a sentence and reads on', async () => {
    const config = await tempDir();
    const host = startStdio(['--config-dir', config.path]);
    host.sendLine(JSON.stringify({ id: 1, cmd: 'test_sleep', args: { ms: 1, pad: 'x'.repeat(97 * 1024 * 1024) } }));
    host.send({ id: 2, cmd: 'test_sleep', args: { ms: 2 } });
    expect(await host.next(2)).toEqual([{ id: null, err: 'a request may be at most 96 MiB long' }, { id: 2, ok: 2 }]);
    expect(await host.stop()).toBe(0);
    await config.remove();
  });

  it('reads a lone surrogate escape as U+FFFD and answers its id at once, and an id past 2^53 as sent', async () => {
    const config = await tempDir();
    const host = startStdio(['--config-dir', config.path]);
    host.sendLine('{"id":1,"cmd":"prefs_set","args":{"value":"a\\ud800b"}}');
    host.send({ id: 2, cmd: 'prefs_get', args: {} });
    expect(await host.next(2)).toEqual([
      { id: 1, ok: null },
      { id: 2, ok: 'a\ufffdb' },
    ]);
    expect(await host.stop()).toBe(0);
    await config.remove();
    const raw = execFileSync(hostBinary(), ['--stdio', '--config-dir', config.path], {
      input: '{"id":123456789012345678901234567890,"cmd":"prefs_get","args":{}}\n',
      encoding: 'utf8',
    });
    expect(raw).toMatch(/^\{"id":123456789012345678901234567890,"ok":/);
    await config.remove();
  });

  it('lists its own flags in --help, each value named as its help text names it, the test flags in the test build alone', () => {
    const flags = (test: boolean) =>
      [...execFileSync(hostBinary(test), ['--help'], { encoding: 'utf8' }).matchAll(/^ {2}(--\S+(?: [A-Z]+)?)/gm)].map((m) => m[1]);
    const release = ['--help', '--stdio', '--serve', '--config-dir DIR', '--ca-file FILE', '--pick PATH', '--vault DIR'];
    expect(flags(false)).toEqual(release);
    expect(flags(true)).toEqual(['--help', '--stdio', '--serve', '--config-dir DIR', '--allow-loopback', '--ca-file FILE', '--pick PATH', '--keep-assets', '--vault DIR']);
  });
});
