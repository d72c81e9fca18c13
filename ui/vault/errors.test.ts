import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { resetDevServer } from '../site/dev.svelte';
import {
  BUSY_SENTENCE,
  bulkSummary,
  bulkTrashFailure,
  busyError,
  plainError,
  runWithBusyRetry,
  trashHeldTest,
  trashReason,
} from './errors';

describe('error forms', () => {
  it.each([
    ['a.md is open in another program.', BUSY_SENTENCE, 'a.md is open in another program.'],
    ['The process cannot access the file because it is being used by another process. (os error 32)', BUSY_SENTENCE, null],
    // Read-only stays refused however long anyone waits: no other program to blame.
    ['a.md is read-only or in use by another program.', 'a.md is read-only or in use by another program.', null],
    ['Could not find \\\\?\\/v/a.md or \\\\?\\/v/b.md', 'Could not find /v/a.md or /v/b.md', 'Could not find /v/a.md or /v/b.md'],
    [new Error('Something with that name already exists here.'), 'Something with that name already exists here.', null],
    [null, '', ''],
  ])('%j', (error, busy, plain) => {
    expect(busyError(error)).toBe(busy);
    expect(plainError(error)).toBe(plain ?? (error instanceof Error ? error.message : String(error)));
  });

  it.each([
    ['locked', 'it is open in another program'],
    ['denied', 'permission was denied'],
    ['failed', 'the file system refused, which usually means another program has it open, such as a dev server started in a terminal'],
  ])('the reason of %s', (outcome, reason) => expect(trashReason(outcome)).toBe(reason));
});

describe('counts', () => {
  it.each([
    ['Deleted', 0, 3, 'Nothing to change'],
    ['Deleted', 1, 0, 'Deleted 1 entry'],
    ['Deleted', 2, 1, 'Deleted 2 entries (1 skipped)'],
    ['Tagged', 5, 0, 'Tagged 5 entries'],
  ])('%s %i, %i skipped', (verb, changed, skipped, text) => expect(bulkSummary(verb, changed, skipped)).toBe(text));

  it.each([
    [2, 3, ['denied'], 'Deleted 2 of 3, 1 entry could not be deleted because permission was denied'],
    [0, 3, ['locked', 'denied', 'locked'], 'Deleted 0 of 3, 3 entries could not be deleted because it is open in another program, permission was denied'],
  ])('a bulk trash with %i of %i gone', (done, all, failed, text) => expect(bulkTrashFailure(done, all, failed)).toBe(text));
});

describe('held trash answers pause a running dev server', () => {
  let fake: FakeBridge;
  beforeEach(async () => {
    vi.useFakeTimers();
    fake = installFakeBridge()
      .answer('stop_dev_server', null)
      .answer('start_dev_server', 4242)
      .answer('dev_server_status', { state: 'ready', port: 4321 })
      .answer('trash_path', { outcome: 'denied', detail: '' });
    app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
    await resetDevServer();
    app.devStatus = 'running';
    fake.calls.length = 0;
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['a folder', true, ['trash_path', 'stop_dev_server', 'trash_path', 'trash_path', 'trash_path', 'trash_path', 'start_dev_server']],
    ['a file', false, ['trash_path']],
  ])('%s answering denied', async (_, folder, calls) => {
    const done = runWithBusyRetry(() => fake.call('trash_path', { vault: '/site', path: '/site/x' }) as Promise<{ outcome: string }>, trashHeldTest(folder));
    await vi.advanceTimersByTimeAsync(3000);
    expect(await done).toEqual({ outcome: 'denied', detail: '' });
    expect(fake.names().filter((n) => n !== 'dev_server_status')).toEqual(calls);
  });
});
