// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../core/testing/fake-bridge';
import { ProviderCardWidget, compact_count, hexColour, readPreview, short_date, statusText } from './cards';
import { forgetLookups } from './lookups';
import { ProviderFrameWidget, XPostWidget, YouTubeEmbedWidget, choose_provider_embed } from './players';

let bridge: FakeBridge;
beforeEach(() => {
  forgetLookups();
  bridge = installFakeBridge();
  document.documentElement.classList.remove('wx-light');
});

const frameOf = (link: string, width: number | null = null, height: number | null = null) => {
  const w = choose_provider_embed(link, width, height);
  expect(w).toBeInstanceOf(ProviderFrameWidget);
  return w as ProviderFrameWidget;
};

describe('frame providers', () => {
  it.each([
    ['https://vimeo.com/123456/extra', 'https://player.vimeo.com/video/123456?badge=0&autopause=0&player_id=0&app_id=58479', 'wx-ee-vimeo', undefined],
    ['https://vimeo.com/manage/videos/77', 'https://player.vimeo.com/video/77?badge=0&autopause=0&player_id=0&app_id=58479', 'wx-ee-vimeo', undefined],
    ['https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC', 'https://open.spotify.com/embed/track/4uLU6hMCjMI75M1A2tKUQC?utm_source=generator&theme=0', 'wx-ee-spotify', 152],
    ['https://open.spotify.com/album/1DFixLWuPkv3KT3TnV35m3', 'https://open.spotify.com/embed/album/1DFixLWuPkv3KT3TnV35m3?utm_source=generator&theme=0', 'wx-ee-spotify', 352],
    ['https://podcasters.spotify.com/pod/show/tales/episodes/part-1/ep-9', 'https://podcasters.spotify.com/pod/show/tales/embed/episodes/part-1/ep-9', 'wx-ee-spotify', 102],
    ['https://music.apple.com/us/album/x/123?i=9', 'https://embed.music.apple.com/us/album/x/123?i=9', 'wx-ee-apple-music', 175],
    ['https://music.apple.com/gb/playlist/mix/pl.u-1', 'https://embed.music.apple.com/gb/playlist/mix/pl.u-1', 'wx-ee-apple-music', 450],
    ['https://codepen.io/ann/pen/abc123', 'https://codepen.io/ann/embed/abc123?default-tab=result&editable=true&theme-id=dark', 'wx-ee-codepen', 400],
    ['https://www.figma.com/file/AbC1/x', 'https://www.figma.com/embed?embed_host=wexa&url=https%3A%2F%2Fwww.figma.com%2Ffile%2FAbC1%2Fx', 'wx-ee-figma', 450],
    ['https://store.steampowered.com/app/620/Portal_2/', 'https://store.steampowered.com/widget/620/', 'wx-ee-steam', 190],
    ['https://store.steampowered.com/sub/620/', 'https://store.steampowered.com/widget/620/', 'wx-ee-steam', 190],
    ['https://store.steampowered.com/bundle/5/', 'https://store.steampowered.com/widget/bundle/5/', 'wx-ee-steam', 190],
    ['https://www.linkedin.com/posts/ann_hello-activity-7100?compact=1', 'https://www.linkedin.com/embed/feed/update/urn:li:activity:7100?compact=1', 'wx-ee-linkedin', undefined],
  ])('%s', (link, src, cls, height) => {
    const w = frameOf(link);
    expect([w.spec.src, w.spec.cls, w.spec.height]).toEqual([src, cls, height]);
  });

  it('soundcloud wraps the link; the light theme drops the dark flag', () => {
    expect(frameOf('https://soundcloud.com/artist/track-1').spec.src).toContain(`url=${encodeURIComponent('https://soundcloud.com/artist/track-1')}&color=%23ff5500`);
    document.documentElement.classList.add('wx-light');
    expect(frameOf('https://open.spotify.com/track/abc').spec.src).toBe('https://open.spotify.com/embed/track/abc?utm_source=generator');
  });

  it('a block width and height override the frame', () => {
    const w = frameOf('https://vimeo.com/5', 400, 200);
    const dom = w.toDOM({} as never);
    expect(dom.style.width).toBe('400px');
    expect(dom.querySelector('iframe')!.style.height).toBe('200px');
    expect(frameOf('https://vimeo.com/5').toDOM({} as never).querySelector('iframe')!.style.aspectRatio).toBe('16 / 9');
  });

  it('no provider frame may navigate the window', () => {
    for (const link of ['https://vimeo.com/5', 'https://music.apple.com/us/song/x/1', 'https://open.spotify.com/track/a']) {
      const sandbox = frameOf(link).toDOM({} as never).querySelector('iframe')!.getAttribute('sandbox')!;
      expect(sandbox).not.toMatch(/allow-top-navigation/);
    }
    const yt = (choose_provider_embed('https://youtu.be/dQw4w9WgXcQ', null, null) as YouTubeEmbedWidget).toDOM({} as never);
    expect(yt.querySelector('iframe')!.getAttribute('sandbox')).not.toMatch(/allow-top-navigation/);
  });
});

describe('the chooser', () => {
  it.each([
    ['https://github.com/owner/repo', 'gh-repo:owner/repo'],
    ['https://github.com/owner/repo/', 'gh-repo:owner/repo'],
    ['https://github.com/owner/repo/tree/x', 'og:https://github.com/owner/repo/tree/x'],
    ['https://github.com/o/r/pull/12', 'gh-issue:o/r/pulls/12'],
    ['https://github.com/o/r/issues/3/', 'gh-issue:o/r/issues/3'],
    ['https://gist.github.com/ann/0abc12', 'gh-gist:0abc12'],
    ['https://old.reddit.com/r/astro/comments/abc12/title', 'reddit:astro/abc12'],
    ['https://bsky.app/profile/ann.bsky.social/post/3kabc', 'bluesky:ann.bsky.social/3kabc'],
    ['https://mastodon.social/@ann/1234', 'mastodon:mastodon.social/1234'],
    ['https://ann.bandcamp.com/album/first', 'bandcamp:https://ann.bandcamp.com/album/first#'],
    ['https://example.org/article', 'og:https://example.org/article'],
  ])('%s → card %s', (link, key) => {
    const w = choose_provider_embed(link, null, null);
    expect(w).toBeInstanceOf(ProviderCardWidget);
    expect((w as ProviderCardWidget).spec.key).toBe(key);
  });

  it('a YouTube player is titled by its label, else "YouTube video", and starts where the link says', () => {
    const titled = new YouTubeEmbedWidget('dQw4w9WgXcQ', 0, 'Intro').toDOM({} as never).querySelector('iframe')!;
    expect([titled.title, titled.src]).toEqual(['Intro', 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ']);
    const plain = new YouTubeEmbedWidget('dQw4w9WgXcQ', 90, '').toDOM({} as never).querySelector('iframe')!;
    expect([plain.title, plain.src]).toEqual(['YouTube video', 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?start=90']);
  });

  it('YouTube and X come after the cards; a non-web link is nothing', () => {
    expect(choose_provider_embed('https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=90', null, null)).toEqual(new YouTubeEmbedWidget('dQw4w9WgXcQ', 90, ''));
    expect(choose_provider_embed('https://x.com/ann/status/123', null, null)).toBeInstanceOf(XPostWidget);
    expect(choose_provider_embed('ftp://example.org/', null, null)).toBeNull();
    expect(choose_provider_embed('not a link', null, null)).toBeNull();
  });
});

describe('small formats', () => {
  it.each([
    [999, '999'],
    [1000, '1k'],
    [1500, '1.5k'],
    [12345, '12.3k'],
  ])('compact_count(%d) → %s', (n, want) => expect(compact_count(n)).toBe(want));

  it('short_date and colours', () => {
    expect(short_date('2024-01-05T12:00:00Z')).toBe('Jan 5, 2024');
    expect(hexColour('d73a4a')).toBe('d73a4a');
    expect(hexColour('f00;x:y')).toBeNull();
    expect(hexColour('#d73a4a')).toBeNull();
  });
});

const ok = (body: unknown) => ({ status: 200, url: '', contentType: 'application/json', text: JSON.stringify(body), overCap: false });

async function rendered(link: string, reply: unknown): Promise<HTMLElement> {
  bridge.answer('plugin:http|get', typeof reply === 'function' ? reply : ok(reply));
  const w = choose_provider_embed(link, null, null) as ProviderCardWidget;
  return w.spec.render();
}

describe('card contents', () => {
  it.each([
    [{ state: 'closed', merged_at: '2024-01-01T00:00:00Z' }, 'Merged'],
    [{ state: 'closed', merged_at: null }, 'Closed'],
    [{ state: 'open' }, 'Open'],
  ])('pull request state %j → %s', async (fields, state) => {
    const card = await rendered('https://github.com/o/r/pull/1', { title: 'T', html_url: 'https://github.com/o/r/pull/1', user: { login: 'ann' }, created_at: '2024-01-05T00:00:00Z', ...fields });
    expect(card.querySelector('.wx-ee-state-badge')!.textContent).toBe(state);
    expect(card.querySelector('.wx-ee-meta')!.textContent).toBe('ann on Jan 5, 2024');
  });

  it('shows three of five labels, colours only as six hex digits, and asks GitHub for v3 JSON', async () => {
    const labels = [{ name: 'a', color: 'ffffff' }, { name: 'b', color: '000000' }, { name: 'c', color: 'f00;x:y' }, { name: 'd' }, { name: 'e' }];
    const card = await rendered('https://github.com/o/r/issues/2', { state: 'open', labels, user: {}, html_url: 'https://github.com/o/r/issues/2' });
    const shown = [...card.querySelectorAll<HTMLElement>('.wx-ee-label')];
    expect(shown.map((l) => [l.textContent, l.style.background, l.style.color])).toEqual([
      ['a', 'rgb(255, 255, 255)', 'rgb(0, 0, 0)'],
      ['b', 'rgb(0, 0, 0)', 'rgb(255, 255, 255)'],
      ['c', '', ''],
    ]);
    expect(bridge.callsOf('plugin:http|get')[0].args).toEqual({ url: 'https://api.github.com/repos/o/r/issues/2', accept: 'application/vnd.github.v3+json' });
  });

  it.each([
    [3, '+1 more file'],
    [4, '+2 more files'],
  ])('a gist of %d files shows two and "%s"', async (count, more) => {
    const files = Object.fromEntries(
      Array.from({ length: count }, (_, i) => [`f${i}`, { filename: `f${i}.ts`, content: Array.from({ length: 13 }, (_, n) => `line ${n}`).join('\n') }]),
    );
    const card = await rendered('https://gist.github.com/ann/0abc', { html_url: 'https://gist.github.com/ann/0abc', files, owner: { login: 'ann' } });
    expect(card.querySelectorAll('.wx-ee-gist-file')).toHaveLength(2);
    expect(card.querySelector('.wx-ee-gist-code')!.textContent!.split('\n')).toHaveLength(13);
    expect(card.querySelector('.wx-ee-gist-code')!.textContent!.endsWith('line 11\n...')).toBe(true);
    expect(card.querySelector('p.wx-ee-subtitle')!.textContent).toBe(more);
    expect(card.querySelector('.wx-ee-gist-title')!.textContent).toBe('f0.ts');
  });

  it('takes only the text of a status, and no picture over http', async () => {
    expect(statusText('<p>Hi<br>there</p><p><img src=x onerror=y>two</p>')).toBe('Hi\nthere\n\ntwo');
    const card = await rendered('https://mastodon.social/@ann/9', {
      content: '<p>Look <img src=x onerror="alert(1)"></p>',
      account: { acct: 'ann', avatar: 'http://mastodon.social/a.png', url: 'https://mastodon.social/@ann' },
      media_attachments: [{ type: 'image', preview_url: 'http://files.example/p.png' }],
      url: 'https://mastodon.social/@ann/9',
      created_at: '2024-01-05T00:00:00Z',
      favourites_count: 1500,
    });
    expect(card.querySelector('.wx-ee-social-text')!.childElementCount).toBe(0);
    expect(card.querySelector('.wx-ee-social-text')!.textContent).toBe('Look');
    expect(card.querySelectorAll('img')).toHaveLength(0);
    expect(card.querySelector('.wx-ee-card-footer')!.textContent).toContain('1.5k favorites');
  });

  it('a Reddit text post: 300 characters and "...", compact score, the title under Reddit\'s host', async () => {
    const post = { subreddit_name_prefixed: 'r/astro', author: 'ann', created_utc: 1704456000, title: 'T', permalink: '@evil.example/x', is_self: true, selftext: 'a'.repeat(301), score: 1500, num_comments: 3 };
    const card = await rendered('https://www.reddit.com/r/astro/comments/abc/t', [{ data: { children: [{ data: post }] } }]);
    expect(card.querySelector('.wx-ee-post-body')!.textContent).toBe(`${'a'.repeat(300)}...`);
    expect(card.querySelector('.wx-ee-card-footer')!.textContent).toBe('1.5k upvotes3 comments');
    expect(card.querySelector<HTMLAnchorElement>('.wx-ee-reddit-title')!.href).toBe('https://www.reddit.com/');
    expect(bridge.callsOf('plugin:http|get')[0].args).toEqual({ url: 'https://www.reddit.com/r/astro/comments/abc.json', accept: 'application/json' });
  });

  it('a link of an answer that is no web address stays text', async () => {
    const card = await rendered('https://github.com/o/r', { full_name: 'o/r', html_url: 'javascript:alert(1)', owner: { login: 'o' } });
    expect(card.querySelector('.wx-ee-title')!.tagName).toBe('SPAN');
    expect(card.querySelectorAll('a')).toHaveLength(0);
  });

  it('reads a preview from the page head: title fallbacks, cut description, only an https icon', () => {
    const long = 'd'.repeat(200);
    const p = readPreview(`<title>Page</title><meta name="description" content="${long}"><link rel="icon" href="/i.png">`, 'https://example.org/a');
    expect(p).toEqual({ title: 'Page', description: long, image: null, site: 'example.org', favicon: 'https://example.org/i.png' });
    expect(readPreview('<link rel="icon" href="/i.png">', 'http://example.org/').favicon).toBeNull();
    expect(readPreview('<meta property="og:image" content="http://x/i.png">', 'https://example.org/').image).toBeNull();
  });

  it('a failed lookup fails again at once without a request', async () => {
    bridge.fail('plugin:http|get', 'could not connect to api.github.com');
    const w = choose_provider_embed('https://github.com/o/r', null, null) as ProviderCardWidget;
    await expect(w.spec.render()).rejects.toThrow('could not connect');
    await expect(w.spec.render()).rejects.toThrow('recently failed');
    expect(bridge.callsOf('plugin:http|get')).toHaveLength(1);
  });
});
