import { describe, expect, it } from 'vitest';
import { parseDocument } from 'yaml';
import { checkFrontmatterText } from '../../project/schema-check';
import { mergeFrontmatterEntries, parseFrontmatterEntries } from './frontmatter-patch';
import { parseYamlBounded, YAML_TOO_LARGE, yamlWithinBudget } from './yaml-read';

// Nine levels of nine aliases would be 387 million values.
function laughs(): string {
  let text = 'a: &a [x, x, x, x, x, x, x, x, x]\n';
  for (let c = 1; c < 9; c++) {
    const prev = String.fromCharCode(96 + c);
    const name = String.fromCharCode(97 + c);
    text += `${name}: &${name} [${Array(9).fill(`*${prev}`).join(', ')}]\n`;
  }
  return text;
}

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
    expect(checkFrontmatterText(bomb, null)).toEqual([{ field: '', message: `The frontmatter cannot be checked. ${YAML_TOO_LARGE}` }]);
    expect(parseFrontmatterEntries(bomb)).toEqual({ ok: false, entries: [] });
    expect(mergeFrontmatterEntries(bomb, [{ key: 'title', value: 'A' }])).toEqual({
      error: `The front matter cannot be changed here. ${YAML_TOO_LARGE} Fix it in source mode.`,
    });
  });
});
