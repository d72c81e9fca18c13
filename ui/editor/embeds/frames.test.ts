// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  PROVIDER_FRAME_SANDBOX,
  frame_height,
  frame_sandbox,
  make_sandboxed_frame,
  safe_frame_src,
  sandboxAllowsTopNavigation,
} from './frames';

describe('safe_frame_src', () => {
  const served = 'http://127.0.0.1:4321';
  it.each([
    ['//h/x', served, 'https://h/x'],
    ['  https://player.example/v/1 ', served, 'https://player.example/v/1'],
    ['HTTP://Example.org/a', served, 'HTTP://Example.org/a'],
    ['http://127.0.0.1:4321/t/abc/', served, null],
    ['http://localhost:4321/', served, null],
    ['http://[::1]:4321/', served, null],
    ['http://127.0.0.1:5000/', served, 'http://127.0.0.1:5000/'],
    ['wexa://app/index.html', 'wexa://app', null],
    ['ftp://h/x', served, null],
    ['javascript:alert(1)', served, null],
    ['https://', served, null],
    ['/relative', served, null],
  ])('%s on %s → %s', (src, origin, want) => expect(safe_frame_src(src, origin)).toBe(want));
});

describe('frame_height', () => {
  it.each([
    ['10', 48],
    ['2000', 640],
    [' 300PX ', 300],
    ['300px', 300],
    ['50%', 320],
    ['', 320],
    [null, 320],
    ['12em', 320],
  ])('%j → %d', (value, want) => expect(frame_height(value)).toBe(want));
});

describe('sandboxed frames', () => {
  it.each([
    ['http://localhost:3000/', 'allow-scripts allow-presentation'],
    ['http://a.localhost/', 'allow-scripts allow-presentation'],
    ['http://[::1]/', 'allow-scripts allow-presentation'],
    ['http://127.0.0.2/', 'allow-scripts allow-presentation'],
    ['not a url', 'allow-scripts allow-presentation'],
    ['https://www.example.org/', 'allow-scripts allow-same-origin allow-presentation'],
    ['https://localhost.example.org/', 'allow-scripts allow-same-origin allow-presentation'],
  ])('%s gets "%s"', (src, sandbox) => expect(frame_sandbox(src)).toBe(sandbox));

  it('makes a lazy, full-screen-capable frame of the given height', () => {
    const f = make_sandboxed_frame('https://www.example.org/x', 360);
    expect(f.className).toBe('wx-embed-iframe-el');
    expect(f.getAttribute('sandbox')).toBe('allow-scripts allow-same-origin allow-presentation');
    expect(f.getAttribute('loading')).toBe('lazy');
    expect(f.allowFullscreen).toBe(true);
    expect(f.style.height).toBe('360px');
    expect(f.src).toBe('https://www.example.org/x');
  });

  it('never lets a frame navigate the window', () => {
    for (const s of [PROVIDER_FRAME_SANDBOX, frame_sandbox('http://localhost/'), frame_sandbox('https://x.org/')])
      expect(sandboxAllowsTopNavigation(s)).toBe(false);
    expect(sandboxAllowsTopNavigation('allow-scripts allow-top-navigation-by-user-activation')).toBe(true);
  });
});
