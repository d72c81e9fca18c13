import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { backlinks, brokenLinks, cachedLinkIndex, linkIndexFor, outgoingLinks, resetLinkCache, unresolvedLinksFrom, type LinkRecord } from './link-cache';

const rec = (sourceRel: string, resolved: boolean): LinkRecord => ({ sourceRel, targetRel: 'x.md', kind: 'markdown', line: 1, raw: '[x](x.md)', resolved });

let fake: FakeBridge;
beforeEach(() => {
  resetLinkCache();
  fake = installFakeBridge();
});

describe('link cache', () => {
  it('shares one scan between callers and serves the cache afterwards', async () => {
    fake.answer('scan_links', ({ vault }: Record<string, unknown>) => [rec(`${vault}.md`, false)], 5);
    const [a, b] = await Promise.all([linkIndexFor('/v'), linkIndexFor('/v/')]);
    expect(a).toBe(b);
    expect(await linkIndexFor('/v')).toBe(a);
    expect(cachedLinkIndex('/v')).toBe(a);
    expect(fake.callsOf('scan_links')).toHaveLength(1);
    await linkIndexFor('/v', true);
    expect(fake.callsOf('scan_links')).toHaveLength(2);
  });

  it('keeps the old cache through a failed scan and scans again on the next call', async () => {
    fake.answer('scan_links', [rec('a.md', true)]);
    const first = await linkIndexFor('/v');
    fake.fail('scan_links', 'disk gone');
    await expect(linkIndexFor('/v', true)).rejects.toThrow('disk gone');
    expect(cachedLinkIndex('/v')).toBe(first);
    fake.fail('scan_links', 'again');
    await expect(linkIndexFor('/w')).rejects.toThrow('again');
    fake.answer('scan_links', []);
    expect(await linkIndexFor('/w')).toEqual([]);
    expect(fake.callsOf('scan_links').map((c) => c.args.vault)).toEqual(['/v', '/v', '/w', '/w']);
  });

  it('holds one vault: another replaces it, and an older answer never overwrites a newer vault', async () => {
    fake.answer('scan_links', ({ vault }: Record<string, unknown>) => [rec(String(vault), true)], 10);
    const slow = linkIndexFor('/old');
    fake.answer('scan_links', ({ vault }: Record<string, unknown>) => [rec(String(vault), true)]);
    await linkIndexFor('/new');
    await slow;
    expect(cachedLinkIndex('/old')).toBeNull();
    expect(cachedLinkIndex('/new')?.[0].sourceRel).toBe('/new');
  });

  it('matches sources exactly, one leading "./" dropped', () => {
    const links = [rec('notes/a.md', false), rec('./notes/a.md', false), rec('Notes/a.md', false), rec('notes/a.md', true)];
    expect(unresolvedLinksFrom(links, 'notes/a.md')).toEqual([links[0], links[1]]);
    expect(unresolvedLinksFrom(links, 'Notes/a.md')).toEqual([links[2]]);
  });

  it('splits a note’s links into outgoing, broken and backlinks, README.md apart from readme.md', () => {
    const link = (sourceRel: string, targetRel: string, resolved: boolean): LinkRecord => ({ sourceRel, targetRel, kind: 'wikilink', line: 1, raw: targetRel, resolved });
    const links = [
      link('a.md', 'README.md', true),
      link('a.md', 'gone', false),
      link('./a.md', 'readme.md', true),
      link('b.md', 'README.md', true),
      link('c.md', 'readme.md', true),
      link('README.md', 'a.md', true),
    ];
    expect(outgoingLinks(links, 'a.md')).toEqual([links[0], links[2]]);
    expect(brokenLinks(links, 'a.md')).toEqual([links[1]]);
    expect(backlinks(links, 'README.md')).toEqual([links[0], links[3]]);
    expect(backlinks(links, 'readme.md')).toEqual([links[2], links[4]]);
    expect(backlinks(links, 'A.md')).toEqual([]);
  });
});
