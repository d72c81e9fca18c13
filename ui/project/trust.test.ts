import { describe, expect, it } from 'vitest';
import { devServerOnOpen } from './trust';

describe('devServerOnOpen', () => {
  it.each([
    ['background', '/s/site', true, ['/s/site'], 'start'],
    ['background', '/s/site', true, ['/s/site/'], 'start'],
    ['background', '/s/site', true, ['/s/Site', '/s/site/sub', '/s'], 'ask'],
    ['background', '/s/site', true, [], 'ask'],
    ['background', '/s/site', false, [], 'none'],
    ['background', null, true, [], 'none'],
    ['on-site-preview', '/s/site', true, ['/s/site'], 'none'],
    ['manual', '/s/site', true, ['/s/site'], 'none'],
  ] as const)('%s %s astro=%s trusted=%j -> %s', (policy, root, astro, trusted, want) => {
    expect(devServerOnOpen(policy, root, astro, trusted)).toBe(want);
  });
});
