import { describe, expect, it } from 'vitest';
import { collectionDefinition } from '../core/project/definition-fixture';
import { imageValues } from './build-check';

describe('the images the build check looks at', () => {
  const schema = {
    order: ['cover', 'gallery', 'logo', 'either'],
    fields: {
      cover: { name: 'cover', kind: 'image', required: false },
      gallery: { name: 'gallery', kind: 'array', itemKind: 'image', required: false },
      logo: { name: 'Logo', kind: 'image', required: false },
      either: { name: 'either', kind: 'image', union: true, required: false },
    },
  } as never;

  it.each([
    ['every image field of the schema', { cover: './a.png', gallery: ['./b.png', ' ./c.png '], Logo: './d.svg' }, 'cover', [
      ['cover', './a.png'],
      ['gallery', './b.png'],
      ['gallery', './c.png'],
      ['Logo', './d.svg'],
    ]],
    ['the cover field outside the schema too', { hero: './h.png' }, 'hero', [['hero', './h.png']]],
    ['no web address, blank or union field', { cover: 'https://x.test/a.png', gallery: ['', '//cdn.test/b.png'], either: './e.png' }, '', []],
  ])('%s', (_what, fm, imageField, want) => {
    const def = collectionDefinition({ id: 'blog', folder: 'blog', imageField });
    expect(imageValues(fm, def, schema)).toEqual(want);
  });
});
