import { describe, expect, it } from 'vitest';
import { is_embed_target, parse_x_link, parse_youtube_link } from './link-readers';

describe('YouTube links', () => {
  it.each([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1h2m3s', { id: 'dQw4w9WgXcQ', start: 3723 }],
    ['https://youtu.be/dQw4w9WgXcQ?t=90', { id: 'dQw4w9WgXcQ', start: 90 }],
    ['https://m.youtube.com/watch?v=dQw4w9WgXcQ&t=90s', { id: 'dQw4w9WgXcQ', start: 90 }],
    ['https://youtube.com/watch?v=dQw4w9WgXcQ&t=1m30', { id: 'dQw4w9WgXcQ', start: 0 }],
    ['https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?start=12', { id: 'dQw4w9WgXcQ', start: 12 }],
    ['https://www.youtube.com/shorts/abcdef', { id: 'abcdef', start: 0 }],
    ['https://www.youtube.com/watch/?v=dQw4w9WgXcQ', null],
    ['https://www.youtube.com/watch?v=abcde', null],
    ['ftp://youtu.be/dQw4w9WgXcQ', null],
    ['https://example.com/watch?v=dQw4w9WgXcQ', null],
  ])('%s', (link, want) => expect(parse_youtube_link(link)).toEqual(want));
});

describe('X links', () => {
  it('reads a mobile post link with a photo path as the post', () => {
    expect(parse_x_link('https://mobile.twitter.com/some_one/status/12345/photo/1')).toEqual({
      url: 'https://x.com/some_one/status/12345',
      handle: 'some_one',
      statusId: '12345',
    });
  });
  it.each(['https://x.com/a_handle_too_long_x/status/1', 'https://x.com/someone/likes/1', 'https://example.com/a/status/1'])(
    'refuses %s',
    (link) => expect(parse_x_link(link)).toBeNull(),
  );
});

describe('is_embed_target', () => {
  it.each([
    ['https://example.com/picture.png', false],
    ['clip.MP4|400', true],
    ['my%20talk.pdf', true],
    ['photo.jpg', false],
    ['https://youtu.be/dQw4w9WgXcQ', true],
    ['https://x.com/someone/status/9', true],
    ['song.mp3?v=2#t', true],
  ])('%s → %s', (target, want) => expect(is_embed_target(target)).toBe(want));
});
