// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import * as editor from '../editor/host/host';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { collectionDefinition } from '../core/project/definition-fixture';
import { openFile, resetEntries } from './entries';
import { convertRemoteImages, copyHeadingLink } from './note-actions';

const V = '/v';
const POST = `${V}/blog/post.md`;
let fake: FakeBridge;
let disk: Record<string, string>;
const host = document.createElement('div');
const clipboard = { writeText: vi.fn(async (_text: string) => {}) };

beforeAll(() => {
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
  mountEditorInJsdom(host);
});
afterAll(() => {
  Reflect.deleteProperty(navigator, 'clipboard');
  unmountHostEditor(host);
});

async function open(text: string) {
  disk[POST] = text;
  await openFile(POST);
}

beforeEach(() => {
  fake = installFakeBridge();
  disk = {};
  clipboard.writeText.mockReset();
  fake.answer('read_note', ({ path }: Record<string, unknown>) => disk[String(path)]);
  editor.resetEditor();
  resetEntries();
  Object.assign(app, { contentRoot: V, project: null, vaultLoading: false, tabs: [], active: null, conflicts: [], status: '' });
  app.contentTypes = [collectionDefinition({ id: 'blog', folder: 'blog', routed: true, linkBasePath: 'blog' })] as never;
  app.notesIndex = [{ path: POST, relPath: 'blog/post.md', name: 'post.md', frontmatter: {} }];
});

describe('remote images', () => {
  it('downloads each web image, leaves the failed one untouched and counts both', async () => {
    await open('Intro\n\n![A cat](https://img.test/cat.png "The cat")\n\n![](https://img.test/gone.jpg)\n');
    fake.answer('download_image', ({ url }: Record<string, unknown>) => {
      if (String(url).includes('gone')) throw new Error('The address could not be reached.');
      return `${V}/blog/a-cat.png`;
    });
    await convertRemoteImages();
    expect(fake.callsOf('download_image').map((c) => [c.args.nameHint, c.args.url])).toEqual([
      ['A cat', 'https://img.test/cat.png'],
      ['image', 'https://img.test/gone.jpg'],
    ]);
    expect(editor.currentText(POST)).toBe('Intro\n\n![A cat](./a-cat.png)\n\n![](https://img.test/gone.jpg)\n');
    expect(app.status).toBe('Downloaded 1 of 2; the rest could not be fetched');
  });

  it.each([
    ['![Sunset|640](https://img.test/a.jpg)', 'Sunset', '![Sunset|640](./saved.png)'],
    ['![Sunset |640x480](https://img.test/a.jpg)', 'Sunset', '![Sunset |640x480](./saved.png)'],
    ['![|640](https://img.test/a.jpg)', 'image', '![|640](./saved.png)'],
    ['![Route 66](https://img.test/a.jpg)', 'Route 66', '![Route 66](./saved.png)'],
  ])('names %s after its alt text without the display size', async (image, hint, written) => {
    await open(`${image}\n`);
    fake.answer('download_image', `${V}/blog/saved.png`).answer('list_vault', []);
    await convertRemoteImages();
    expect(fake.callsOf('download_image').map((c) => c.args.nameHint)).toEqual([hint]);
    expect(editor.currentText(POST)).toBe(`${written}\n`);
  });

  it('lists the folder again so the new images show in the file tree', async () => {
    await open('![A](https://img.test/a.png)\n');
    const saved = { name: 'a.png', path: `${V}/blog/a.png`, isDir: false };
    fake.answer('download_image', `${V}/blog/a.png`).answer('list_vault', [saved]);
    await convertRemoteImages();
    expect(fake.callsOf('list_vault').map((c) => c.args.path)).toEqual([V]);
    expect(app.tree).toEqual([saved]);
  });

  it('takes only lower-case web schemes as remote', async () => {
    await open('![A](HTTPS://img.test/a.png) ![B](Http://img.test/b.png)\n');
    await convertRemoteImages();
    expect(app.status).toBe('No remote images in this entry.');
    expect(fake.callsOf('download_image')).toEqual([]);
  });

  it('says so when the entry has none', async () => {
    await open('![local](./a.png) and [a link](https://x.test/)\n');
    await convertRemoteImages();
    expect(app.status).toBe('No remote images in this entry.');
    expect(fake.callsOf('download_image')).toEqual([]);
  });
});

describe('heading links', () => {
  const text = '---\ntitle: Post\n---\nBefore\n\n## Getting started\n\nText\n\n### Fine print\nmore\n';
  const cursorAtLine = (n: number) => {
    const view = editor.editorView()!;
    view.dispatch({ selection: { anchor: view.state.doc.line(n).from + 1 } });
  };

  it.each([
    [4, null, 'Put the cursor under a heading first.'],
    [6, '/blog/post/#getting-started', 'Copied /blog/post/#getting-started'],
    [8, '/blog/post/#getting-started', 'Copied /blog/post/#getting-started'],
    [11, '/blog/post/#fine-print', 'Copied /blog/post/#fine-print'],
  ])('at line %i copies %j', async (line, copied, status) => {
    await open(text);
    cursorAtLine(line);
    await copyHeadingLink();
    expect(clipboard.writeText.mock.calls.map((c) => c[0])).toEqual(copied === null ? [] : [copied]);
    expect(app.status).toBe(status);
  });

  it('says when the clipboard refuses', async () => {
    clipboard.writeText.mockRejectedValueOnce(new Error('denied'));
    await open(text);
    cursorAtLine(8);
    await copyHeadingLink();
    expect(app.status).toBe('Could not reach the clipboard.');
  });
});
