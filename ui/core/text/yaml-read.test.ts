import { describe, expect, it } from 'vitest';
import { parseDocument } from 'yaml';
import { mergeFrontmatterEntries, parseFrontmatterEntries } from './frontmatter-patch';
import { parseYamlBounded, YAML_TOO_LARGE, yamlWithinBudget } from './yaml-read';
import { laughs } from '../testing/yaml-bombs';

const long = 'x'.repeat(65536);
// Few values, but each alias of a long text copies it: 2,000 copies of 64 KiB would be 128 MiB.
const copies = `a: &a ${long}\nb: [${Array(2000).fill('*a').join(', ')}]\n`;
const keys = `a: &a ${long}\nb: [${Array(2000).fill('{*a : 1}').join(', ')}]\n`;

describe('the alias budget of YAML reads', () => {
  it.each([
    ['nested aliases', laughs(), false],
    ['copies of a long scalar', copies, false],
    ['copies as keys', keys, false],
    ['two copies of a long scalar', `a: &a ${long}\nb: [*a, *a]\n`, true],
    ['a mapping reused', 'base: &b {x: 1, y: [1, 2]}\nthis: *b\nthat: *b\n', true],
    ['no aliases', 'title: A\ntags: [a, b]\n', true],
  ])('%s', (_name, text, within) => {
    expect(yamlWithinBudget(parseDocument(text), text)).toBe(within);
    if (within) expect(parseYamlBounded(text)).toEqual(parseDocument(text).toJS({ maxAliasCount: -1 }));
    else expect(() => parseYamlBounded(text)).toThrow(YAML_TOO_LARGE);
  });

  it('answers sentences where a bomb in front matter used to throw', () => {
    const bomb = laughs();
    expect(parseFrontmatterEntries(bomb)).toEqual({ ok: false, entries: [] });
    expect(mergeFrontmatterEntries(bomb, [{ key: 'title', value: 'A' }])).toEqual({
      error: `The front matter cannot be changed here. ${YAML_TOO_LARGE} Fix it in source mode.`,
    });
  });
});
