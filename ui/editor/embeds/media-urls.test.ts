// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { acquire_media_url, heldMediaUrls, park_media, release_media_url, stop_all_parked_media, take_parked_media } from './media-urls';

let made = 0;
const revoked: string[] = [];
beforeEach(() => {
  vi.useFakeTimers();
  made = 0;
  revoked.length = 0;
  URL.createObjectURL = vi.fn(() => `blob:u${++made}`);
  URL.revokeObjectURL = vi.fn((u: string) => void revoked.push(u));
});
afterEach(() => {
  stop_all_parked_media();
  vi.runAllTimers();
  vi.useRealTimers();
});

const loader = () => {
  const reads: string[] = [];
  return { reads, load: async (p: string) => (reads.push(p), new Uint8Array([1])) };
};

// A playing element: jsdom plays nothing, so the element says it plays until paused.
function playing(): HTMLVideoElement {
  const v = document.createElement('video');
  let paused = false;
  Object.defineProperty(v, 'paused', { get: () => paused });
  v.pause = () => {
    paused = true;
    v.dispatchEvent(new Event('pause'));
  };
  return v;
}

describe('media URLs', () => {
  it('reads a file once for every widget, and revokes it 30 s after the last release', async () => {
    const ctx = loader();
    const [a, b] = await Promise.all([acquire_media_url(ctx, '/v/a.mp4'), acquire_media_url(ctx, '/v/a.mp4')]);
    expect([a, b, ctx.reads]).toEqual(['blob:u1', 'blob:u1', ['/v/a.mp4']]);
    release_media_url('/v/a.mp4');
    release_media_url('/v/a.mp4');
    vi.advanceTimersByTime(29_999);
    expect(revoked).toEqual([]);
    // Taken again in time: the same URL, no read.
    expect(await acquire_media_url(ctx, '/v/a.mp4')).toBe('blob:u1');
    release_media_url('/v/a.mp4');
    vi.advanceTimersByTime(30_000);
    expect(revoked).toEqual(['blob:u1']);
    expect(heldMediaUrls()).toBe(0);
  });

  it('a failed read leaves no entry, so the next widget reads again', async () => {
    let calls = 0;
    const failing = { load: async () => (calls++, Promise.reject(new Error('file too large to display'))) };
    await expect(acquire_media_url(failing, '/v/big.mp4')).rejects.toThrow('file too large');
    await expect(acquire_media_url(failing, '/v/big.mp4')).rejects.toThrow('file too large');
    expect(calls).toBe(2);
  });
});

describe('parking', () => {
  it('keeps a playing element out of view until taken back; pausing it releases its URL after 30 s', async () => {
    await acquire_media_url(loader(), '/v/p.mp4');
    const video = playing();
    park_media('/v/p.mp4', video);
    const place = document.getElementById('wx-media-parking')!;
    expect(place.getAttribute('style')).toBe('position:fixed;left:-9999px;top:0;width:1px;height:1px;overflow:hidden;');
    expect(place.contains(video)).toBe(true);
    expect(take_parked_media('/v/p.mp4')).toBe(video);
    expect(place.childElementCount).toBe(0);
    park_media('/v/p.mp4', video);
    video.pause();
    expect(place.childElementCount).toBe(0);
    vi.advanceTimersByTime(30_000);
    expect(revoked).toEqual(['blob:u1']);
  });

  it('a file switch stops everything parked', async () => {
    await acquire_media_url(loader(), '/v/q.mp4');
    const video = playing();
    park_media('/v/q.mp4', video);
    stop_all_parked_media();
    expect(video.paused).toBe(true);
    expect(take_parked_media('/v/q.mp4')).toBeNull();
  });
});
