import { describe, expect, it } from 'vitest';
import { baseName, isAtOrInside, joinPath, parentPath, pathKey, relativeTo, samePath } from './paths';

describe('paths compare as given', () => {
  it.each([
    ['/home/u/Blog/', '/home/u/Blog'],
    ['/a//b//', '/a//b'],
    ['/', '/'],
    ['a\\b', 'a\\b'],
  ])('pathKey(%s) = %s', (input, want) => expect(pathKey(input)).toBe(want));

  it('keeps letter case apart and needs a segment boundary', () => {
    expect(samePath('/v/README.md', '/v/readme.md')).toBe(false);
    expect(samePath('/v/a/', '/v/a')).toBe(true);
    expect(isAtOrInside('/v/notes2/x', '/v/notes')).toBe(false);
    expect(isAtOrInside('/v/notes/x', '/v/notes/')).toBe(true);
    expect(relativeTo('/v/notes/a.md', '/v')).toBe('notes/a.md');
    expect(relativeTo('/w/a.md', '/v')).toBeNull();
  });

  it('splits and joins', () => {
    expect(baseName('/v/a/b.md')).toBe('b.md');
    expect(parentPath('/v/a/b.md')).toBe('/v/a');
    expect(parentPath('/b.md')).toBe('/');
    expect(joinPath('/v/', 'x.md')).toBe('/v/x.md');
  });
});
