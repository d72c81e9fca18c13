import { describe, expect, it } from 'vitest';
import { compileGlob, globMatch } from './glob';

describe('glob matching', () => {
  it.each([
    [['**/*.md', '!drafts/**'], 'x/y.md', true],
    [['**/*.md', '!drafts/**'], 'a.md', true],
    [['**/*.md', '!drafts/**'], 'drafts/a.md', false],
    [['**/*.md', '!drafts/**'], '.hidden/a.md', false],
    [['**/*.md'], 'x/.y.md', false],
    [['*.md'], 'x/y.md', false],
    [['**/*.{md,mdx}'], 'deep/er/p.mdx', true],
    [['**/*.{md,mdx}'], 'p.markdown', false],
    [['post-{1..3}.md'], 'post-3.md', true],
    [['post-{1..3}.md'], 'post-4.md', false],
    [['post-{3..1}.md'], 'post-2.md', true],
    [['{1..300}.md'], '{1..300}.md', true],
    [['{1..300}.md'], '5.md', false],
    [['{a}.md'], '{a}.md', true],
    [['+(a|b).md'], 'anything', 'unusable'],
    [['[[:alpha:]].md'], 'a.md', 'unusable'],
    [['!x/**'], 'y.md', 'unusable'],
    [['[ab].md'], 'b.md', true],
    [['[!ab].md'], 'c.md', true],
    [['[!ab].md'], 'a.md', false],
    [['[ab.md'], '[ab.md', true],
    [['(a|b)/*.md'], 'b/x.md', true],
    [['(a|b)/*.md'], 'c/x.md', false],
    [['?.md'], 'é.md', true],
    [['a\\*.md'], 'a*.md', true],
    [['a\\*.md'], 'ab.md', false],
    [['./docs/**'], 'docs/x/y.md', true],
    [['blog/**'], 'blog/a/b.md', true],
    [['a.b+c$.md'], 'a.b+c$.md', true],
    [['a.b+c$.md'], 'aXb+c$.md', false],
  ] as const)('%j on %s', (patterns, path, expected) => expect(globMatch(path, patterns)).toBe(expected));

  it('refuses more than 256 expansions in all', () => {
    expect(compileGlob('{1..16}{1..16}.md')).not.toBeNull();
    expect(compileGlob('{1..16}{1..17}.md')).toBeNull();
  });

  it('expands "post-{1..3}.md" to three names', () => {
    const re = compileGlob('post-{1..3}.md')!;
    expect(['post-1.md', 'post-2.md', 'post-3.md', 'post-0.md'].filter((p) => re.test(p))).toHaveLength(3);
  });
});
