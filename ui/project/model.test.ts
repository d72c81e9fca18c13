import { beforeEach, describe, expect, it } from 'vitest';
import { app, noteTitle, type ContentType, type NoteEntry } from '../core/state.svelte';
import type { VaultEntry } from '../core/client';
import { fallbackCollections } from './learn';
import { buildContentModel, topLevelFolders, withSchema } from './model.svelte';
import { schemaStore } from './schemas.svelte';

const note = (relPath: string, frontmatter: Record<string, unknown> | null = {}): NoteEntry => ({
  path: `/v/${relPath}`,
  relPath,
  name: relPath.split('/').pop()!,
  frontmatter,
});
const dir = (name: string): VaultEntry => ({ name, path: `/v/${name}`, isDir: true, modifiedMs: 0, createdMs: 0, children: [] });

beforeEach(() => {
  schemaStore.clear();
  Object.assign(app, { contentRoot: '/v', contentTypes: [], notesIndex: [] });
});

describe('the content model of a vault', () => {
  it('learns a project with collections, and falls back to folders without one', () => {
    const model = {
      collections: [{ name: 'blog', folderNotes: 0, fileNotes: 1, mdxCount: 0, mdCount: 1 }],
      routes: [],
      contentConfigSource: null,
      hasMdx: false,
      themeFamily: 'starlight',
      defaultLocale: null,
      entryRoutePrefixes: [],
      astroPageCount: 0,
      prefixDefaultLocale: null,
    };
    const notes = [note('blog/a.md', { title: 'A', summary: 's' })];
    const learned = buildContentModel(model, notes, ['blog'], 'src/content');
    expect([learned.learned, learned.defaultTypeId, learned.themeFamily]).toEqual([true, 'learned-blog', 'starlight']);
    expect(learned.types[0].descriptionField).toBe('summary');
    const plain = buildContentModel({ ...model, collections: [] }, notes, ['blog', 'assets'], '');
    expect([plain.learned, plain.types.map((t) => t.id), plain.defaultTypeId]).toEqual([false, ['blog'], 'blog']);
    expect(buildContentModel(null, [], [], '').types.map((t) => t.folder)).toEqual(['']);
  });

  it('takes the top-level folders from the tree, else from the notes', () => {
    expect(topLevelFolders([dir('posts'), { ...dir('x.md'), isDir: false }], '/v', [])).toEqual(['posts']);
    expect(topLevelFolders([], '/v', [note('a/b/c.md'), note('d.md'), note('a/e.md')])).toEqual(['a']);
  });

  it('titles notes by their type, and leaves notes of no type alone', () => {
    app.contentTypes = fallbackCollections(['posts']) as unknown as ContentType[];
    app.notesIndex = [note('posts/my-first_post.md'), note('posts/b.md', { title: ' Bee ' }), note('other/c-d.md')];
    expect(['/v/posts/my-first_post.md', '/v/posts/b.md', '/v/other/c-d.md'].map((p) => noteTitle(p))).toEqual(['My First Post', 'Bee', 'c-d']);
  });

  it('puts the stored schema beside a definition', () => {
    schemaStore.set(
      new Map([['posts', { collection: 'posts', fields: { cover: { name: 'cover', kind: 'image', required: false } }, order: ['cover'], synced: false }]]),
    );
    const [posts] = fallbackCollections(['posts']);
    expect(withSchema(posts)).toMatchObject({ id: 'posts', order: ['cover'], fields: { cover: { name: 'cover', kind: 'image' } } });
    expect(withSchema(fallbackCollections(['news'])[0]).fields).toBeUndefined();
  });
});
