import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { thumbnailSize } from './thumbnail-size';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { remoteThumbnailUrl, REPLY_WAIT_MS, sniffPictureType, ThumbnailQueue, type ThumbnailWorker } from './thumbnails';

class FakeWorker implements ThumbnailWorker {
  posted: { id: number; width: number; height: number; fit: string }[] = [];
  terminated = false;
  onmessage: ThumbnailWorker['onmessage'] = null;
  onerror: ThumbnailWorker['onerror'] = null;
  postMessage(m: unknown) {
    this.posted.push(m as FakeWorker['posted'][number]);
  }
  terminate() {
    this.terminated = true;
  }
  reply(id: number, blob: Blob | null) {
    this.onmessage?.({ data: { id, blob } } as MessageEvent<{ id: number; blob: Blob | null }>);
  }
}

const photo = new Blob([new Uint8Array(10)], { type: 'image/jpeg' });

describe('thumbnail sizes', () => {
  it.each<[number, number, number, number, 'cover' | 'contain', { width: number; height: number } | null]>([
    [4000, 3000, 88, 56, 'cover', { width: 88, height: 66 }],
    [4000, 3000, 88, 56, 'contain', { width: 75, height: 56 }],
    [120, 80, 88, 56, 'cover', null],
    [1000, 10, 1080, 300, 'contain', null],
    [20000, 1, 2, 2, 'contain', { width: 2, height: 1 }],
    [0, 10, 88, 56, 'cover', null],
  ])('%i x %i in %i x %i (%s)', (w, h, bw, bh, fit, want) => expect(thumbnailSize(w, h, bw, bh, fit)).toEqual(want));
});

describe('the thumbnail queue', () => {
  let worker: FakeWorker;
  let made = 0;
  const queue = (ratio = 1) =>
    new ThumbnailQueue(() => {
      made++;
      worker = new FakeWorker();
      return worker;
    }, () => ratio);
  beforeEach(() => {
    made = 0;
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('sends the box doubled at least, keeps 2 in flight and starts the rest in order', async () => {
    const q = queue(1);
    const answers = [q.make(photo, { width: 44, height: 28 }), q.make(photo, { width: 540, height: 150, fit: 'contain' }), q.make(photo, { width: 44, height: 28 })];
    expect(made).toBe(1);
    expect(worker.posted.map((p) => [p.id, p.width, p.height, p.fit])).toEqual([
      [1, 88, 56, 'cover'],
      [2, 1080, 300, 'contain'],
    ]);
    const small = new Blob(['w'], { type: 'image/webp' });
    worker.reply(2, small);
    expect(await answers[1]).toBe(small);
    expect(worker.posted.map((p) => p.id)).toEqual([1, 2, 3]);
    expect(q.inFlight).toBe(2);
    worker.reply(1, null);
    worker.reply(3, null);
    expect(await Promise.all([answers[0], answers[2]])).toEqual([null, null]);
    expect(q.inFlight).toBe(0);
    void queue(3).make(photo, { width: 10, height: 10 });
    expect(worker.posted[0]).toMatchObject({ width: 30, height: 30 });
  });

  it('a silent worker answers null after 60 s and frees the slot; its late reply is ignored', async () => {
    const q = queue();
    const first = q.make(photo, { width: 44, height: 28 });
    const second = q.make(photo, { width: 44, height: 28 });
    const third = q.make(photo, { width: 44, height: 28 });
    vi.advanceTimersByTime(REPLY_WAIT_MS - 1);
    expect(worker.posted).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(await first).toBeNull();
    expect(await second).toBeNull();
    expect(worker.posted.map((p) => p.id)).toEqual([1, 2, 3]);
    worker.reply(1, new Blob(['late']));
    expect(q.inFlight).toBe(1);
    worker.reply(3, null);
    expect(await third).toBeNull();
  });

  it('a worker error answers every waiting request with null and turns thumbnails off', async () => {
    const q = queue();
    const waiting = [1, 2, 3].map(() => q.make(photo, { width: 44, height: 28 }));
    worker.onerror?.(new Event('error'));
    expect(worker.terminated).toBe(true);
    expect(await Promise.all(waiting)).toEqual([null, null, null]);
    expect(await q.make(photo, { width: 44, height: 28 })).toBeNull();
    expect(made).toBe(1);
  });

  it('a worker that cannot start turns thumbnails off', async () => {
    let tries = 0;
    const q = new ThumbnailQueue(() => {
      tries++;
      throw new Error('blocked');
    });
    expect(await q.make(photo, { width: 1, height: 1 })).toBeNull();
    expect(await q.make(photo, { width: 1, height: 1 })).toBeNull();
    expect(tries).toBe(1);
  });
});

describe('remote thumbnails', () => {
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]);
  const gif = Uint8Array.from([0x47, 0x49, 0x46, 0x38, 0x39, 0x61]);
  it.each([
    [png, 'image/png'],
    [Uint8Array.from([0xff, 0xd8, 0xff, 0xe0]), 'image/jpeg'],
    [Uint8Array.from([...'RIFF\0\0\0\0WEBPVP8 '].map((c) => c.charCodeAt(0))), 'image/webp'],
    [Uint8Array.from([0, 0, 0, 0x1c, ...[...'ftypavif'].map((c) => c.charCodeAt(0))]), 'image/avif'],
    [Uint8Array.from([0x42, 0x4d, 1, 2]), 'image/bmp'],
    [gif, ''],
    [new Uint8Array(0), ''],
  ])('sniffs %j as %j', (bytes, want) => expect(sniffPictureType(bytes)).toBe(want));

  it('reads https pictures through the shell and keeps the address for anything else', async () => {
    const fake = installFakeBridge();
    const made: Blob[] = [];
    const create = vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => (made.push(b as Blob), `blob:made-${made.length}`));
    try {
      fake.answer('plugin:http|get', png);
      expect(await remoteThumbnailUrl('https://img.test/a', { width: 44, height: 28 })).toBe('blob:made-1');
      expect(made[0].type).toBe('image/png');
      expect(fake.callsOf('plugin:http|get')[0].args).toEqual({ url: 'https://img.test/a', accept: 'image/*', bytes: true });
      expect(await remoteThumbnailUrl('http://img.test/a', { width: 44, height: 28 })).toBe('http://img.test/a');
      fake.answer('plugin:http|get', gif);
      expect(await remoteThumbnailUrl('HTTPS://img.test/g', { width: 44, height: 28 })).toBe('HTTPS://img.test/g');
      fake.fail('plugin:http|get', 'the address answered 404');
      expect(await remoteThumbnailUrl('https://img.test/gone', { width: 44, height: 28 })).toBe('https://img.test/gone');
      expect(fake.callsOf('plugin:http|get')).toHaveLength(3);
    } finally {
      create.mockRestore();
    }
  });
});
