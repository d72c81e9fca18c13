import { beforeEach, describe, expect, it } from 'vitest';
import * as client from './client';
import { installFakeBridge, type FakeBridge } from './testing/fake-bridge';

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
});

describe('command client', () => {
  it.each([
    ['open_terminal blanks', () => client.openTerminal('/v', '   '), 'open_terminal', { dir: '/v', app: null }],
    ['open_terminal absent', () => client.openTerminal('/v'), 'open_terminal', { dir: '/v', app: null }],
    ['open_terminal trimmed', () => client.openTerminal('/v', ' xterm '), 'open_terminal', { dir: '/v', app: 'xterm' }],
    ['list_vault', () => client.listVault('/v'), 'list_vault', { path: '/v', includeHidden: false }],
    ['list_project_folder', () => client.listProjectFolder('/v/a'), 'list_project_folder', { path: '/v/a', includeHidden: false }],
    [
      'create_note_at with six',
      () => client.createNoteAt('/v', 'blog', 'post', 'file', 'index', 'x'),
      'create_note_at',
      {
        vault: '/v',
        folder: 'blog',
        slug: 'post',
        fileOrganization: 'file',
        indexFileName: 'index',
        content: 'x',
        extension: null,
        collectionFolder: null,
        nest: null,
        keepName: null,
      },
    ],
    ['open_new_instance', () => client.openNewInstance(), 'open_new_instance', { vault: null }],
    ['scan_components', () => client.scanComponents('/p'), 'scan_components', { projectRoot: '/p', componentsDir: null }],
    [
      'resolve_site_configs',
      () => client.resolveSiteConfigs('/v', '/p', 'src/x.ts'),
      'resolve_site_configs',
      { vault: '/v', projectRoot: '/p', configFileRel: null },
    ],
    ['theme_prepare', () => client.themePrepare('/r', undefined, 'src/content'), 'theme_prepare', { root: '/r', content: 'src/content' }],
  ])('%s', async (_name, call, cmd, args) => {
    fake.answer(cmd, null);
    await call();
    const sent = fake.callsOf(cmd);
    expect(sent).toHaveLength(1);
    // Key order is part of the contract: the core reads keys in this order.
    expect(Object.entries(sent[0].args)).toEqual(Object.entries(args));
  });

  it('answers read_file_bytes as a byte array as long as the file', async () => {
    const file = new Uint8Array(70_000).map((_, i) => i % 251);
    fake.answer('read_file_bytes', file);
    const bytes = await client.readFileBytes('/v', '/v/big.bin');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(bytes.length).toBe(70_000);
    expect(fake.callsOf('read_file_bytes')[0].args).toEqual({ vault: '/v', path: '/v/big.bin', projectRoot: null });
    fake.answer('read_file_bytes', [0, 1, 2]);
    expect(Array.from(await client.readFileBytes('/v', '/v/a'))).toEqual([0, 1, 2]);
  });

  it('lets a rejection reach the caller unchanged and calls once', async () => {
    const sentence = new Error('path escapes vault');
    fake.fail('read_note', sentence);
    await expect(client.readNote('/v', '/etc/passwd')).rejects.toBe(sentence);
    await expect(client.gitPull('/v')).rejects.toThrow('Command git_pull not found');
    expect(fake.names()).toEqual(['read_note', 'git_pull']);
  });

  it('passes the native dialog through the shell', async () => {
    fake.answer('plugin:dialog|open', null);
    expect(await client.openDialog({ directory: true, title: 'Open a folder of markdown' })).toBeNull();
    expect(fake.calls).toEqual([
      { kind: 'shell', cmd: 'plugin:dialog|open', args: { options: { directory: true, title: 'Open a folder of markdown' } } },
    ]);
  });
});
