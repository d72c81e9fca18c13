import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DataEditor } from './data-editor.svelte';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { schemaStore } from '../project/schemas.svelte';

let fake: FakeBridge;
let disk: string;
const AUTHORS = '[\n  {"id": "ann", "name": "Ann"},\n  {"id": "bo", "name": "Bo"}\n]\n';
const bytes = (text: string) => Array.from(new TextEncoder().encode(text));

beforeEach(() => {
  fake = installFakeBridge();
  disk = AUTHORS;
  fake.answer('read_file_bytes', () => bytes(disk));
  fake.answer('write_text_file', ({ content }: Record<string, unknown>) => void (disk = String(content)));
  fake.answer('list_project_folder', ({ path }: Record<string, unknown>) =>
    path === '/site/src/data/people' ? [{ name: 'ann.json', path: '/site/src/data/people/ann.json', isDir: false }] : [],
  );
  app.contentRoot = '/site/src/content';
  app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
  app.dataCollections = [];
  schemaStore.set(new Map());
});

async function opened(id: string) {
  const editor = new DataEditor({ name: 'authors', loader: { kind: 'file', path: './src/data/authors.json' } });
  await editor.load();
  await editor.open(id);
  return editor;
}

describe('saving an entry', () => {
  it('writes nothing when the form gives the same data', async () => {
    const editor = await opened('ann');
    editor.edit('name', ' Ann ');
    await editor.save();
    expect(editor.status).toBe('Nothing changed.');
    expect(editor.dirty).toBe(false);
    expect(fake.callsOf('write_text_file')).toHaveLength(0);
  });

  it('writes the file outside the content folder with the project root, reading it again first', async () => {
    const editor = await opened('ann');
    editor.edit('name', 'Anna');
    disk = disk.replace('"Bo"', '"Bob"');
    await editor.save();
    expect(editor.status).toBe('Saved ann.');
    expect(fake.callsOf('write_text_file')[0].args).toMatchObject({ path: '/site/src/data/authors.json', projectRoot: '/site' });
    expect(disk).toBe(AUTHORS.replace('"Ann"', '"Anna"').replace('"Bo"', '"Bob"'));
    expect(editor.selectedId).toBe('ann');
    expect(editor.values.name).toBe('Anna');
  });

  it('reports an entry removed meanwhile, and a refused field, without writing', async () => {
    const editor = await opened('bo');
    editor.edit('name', 'Bob');
    disk = '[\n  {"id": "ann", "name": "Ann"}\n]\n';
    await editor.save();
    expect(editor.status).toBe('bo is no longer in the file. It may have been renamed or removed elsewhere.');
    disk = '{"not": ';
    await editor.save();
    expect(editor.status).toBe('The file has changed and can no longer be read as data.');
    expect(fake.callsOf('write_text_file')).toHaveLength(0);
  });

  it('without a project says so', async () => {
    app.project = null;
    const editor = new DataEditor({ name: 'authors', loader: { kind: 'file', path: 'src/data/authors.json' } });
    await editor.load();
    expect(editor.error).toBe('No project is open.');
  });
});

describe('adding an entry', () => {
  it('says a taken id in its own words and writes nothing', async () => {
    const editor = await opened('ann');
    const adding = editor.add();
    await vi.waitFor(() => expect(dialogs.prompt?.request.title).toBe('New entry in authors'));
    dialogs.prompt!.answer(' bo ');
    await adding;
    expect(editor.status).toBe('An entry "bo" already exists.');
    expect(fake.callsOf('write_text_file')).toHaveLength(0);
  });
});

describe('entries the schema requires keys of', () => {
  // z.object({ name: z.string(), bio: z.string(), active: z.boolean(), posts: z.number() })
  const required = (kind: string) => ({ kind, required: true });
  const PEOPLE = {
    collection: 'people',
    order: ['name', 'bio', 'active', 'posts'],
    fields: Object.fromEntries(
      Object.entries({ name: 'string', bio: 'string', active: 'boolean', posts: 'number' }).map(([name, kind]) => [name, { name, ...required(kind) }]),
    ),
    synced: true,
  };
  const schemaKeys = ['name', 'bio', 'active', 'posts'];
  const valid = (entry: Record<string, unknown>) =>
    schemaKeys.every((k) => k in entry) && typeof entry.active === 'boolean' && typeof entry.posts === 'number';

  async function people(text: string) {
    disk = text;
    schemaStore.set(new Map([['people', PEOPLE as never]]));
    const editor = new DataEditor({ name: 'people', loader: { kind: 'file', path: 'src/data/people.json' } });
    await editor.load();
    return editor;
  }

  it('writes a never touched required box as false, and refuses a missing required number', async () => {
    const editor = await people('[\n  {"id": "grace", "name": "Grace", "bio": "b", "posts": 2}\n]\n');
    await editor.open('grace');
    editor.edit('name', 'Grace H');
    await editor.save();
    expect(editor.status).toBe('Saved grace.');
    expect(JSON.parse(disk)).toEqual([{ id: 'grace', name: 'Grace H', bio: 'b', posts: 2, active: false }]);

    disk = '[\n  {"id": "grace", "name": "Grace", "bio": "b", "active": true}\n]\n';
    await editor.load();
    await editor.open('grace');
    editor.edit('bio', 'c');
    await editor.save();
    expect(editor.status).toBe('posts is required.');
    expect(editor.marked.has('posts')).toBe(true);
    expect(fake.callsOf('write_text_file')).toHaveLength(1);
  });

  it('keeps a new entry open with its missing fields marked, and Save adds a valid one', async () => {
    const editor = await people('[]\n');
    const adding = editor.add();
    await vi.waitFor(() => expect(dialogs.prompt).toBeTruthy());
    dialogs.prompt!.answer('hedy');
    await adding;
    expect(fake.callsOf('write_text_file')).toHaveLength(0);
    expect(editor.selected?.id).toBe('hedy');
    expect([...editor.marked]).toEqual(['posts']);
    expect(editor.status).toBe('posts is required.');

    editor.edit('name', 'Hedy');
    await editor.save();
    expect(editor.status).toBe('posts is required.');
    expect(fake.callsOf('write_text_file')).toHaveLength(0);

    editor.edit('posts', '3');
    expect(editor.marked.size).toBe(0);
    await editor.save();
    expect(editor.status).toBe('Added hedy.');
    const written = JSON.parse(disk) as Record<string, unknown>[];
    expect(written).toEqual([{ id: 'hedy', name: 'Hedy', bio: '', active: false, posts: 3 }]);
    expect(written.every(valid)).toBe(true);
    expect(editor.draft).toBeNull();
    expect(editor.selectedId).toBe('hedy');
  });
});

describe('a glob loader', () => {
  const glob = (base: string) =>
    new DataEditor({ name: 'people', loader: { kind: 'glob', base, dir: base, patterns: ['*.json'], deep: false, customId: false } });

  it('lists its folder without touching the open project', async () => {
    disk = '{"name": "Ann"}';
    const editor = glob('src/data/people');
    await editor.load();
    expect(editor.error).toBe('');
    expect(editor.entries.map((e) => e.id)).toEqual(['ann']);
    expect(fake.callsOf('list_vault')).toHaveLength(0);
  });

  it('refuses a folder that climbs out of the project, listing nothing', async () => {
    for (const base of ['../..', 'src/../../elsewhere']) {
      const editor = glob(base);
      await editor.load();
      expect(editor.error).toBe(`${base} is not a folder inside the project.`);
    }
    expect(fake.callsOf('list_project_folder')).toHaveLength(0);
    expect(fake.callsOf('list_vault')).toHaveLength(0);
  });
});
