// The desktop commands through wexa-headless --stdio, with recorders in place of the desktop: a
// default handler for web pages and folders (a .desktop file made default in mimeapps.list of a
// temporary XDG home) and fake terminals on the PATH that note their arguments and folder.
import { spawn } from 'node:child_process';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { afterEach, describe, expect, it } from 'vitest';
import { hostBinary, tempDir } from './support/host';

type Answer = { id?: number; ok?: unknown; err?: string };

const cleanups: (() => Promise<void>)[] = [];
afterEach(async () => {
  for (const c of cleanups.splice(0).reverse()) await c();
});

async function script(path: string, body: string) {
  await writeFile(path, `#!/bin/sh\n${body}`);
  await chmod(path, 0o755);
}

/// A session bus of its own whose file manager is started on demand and keeps the caller waiting
/// until the test drops `release` in its folder; `asked` appears once the bus has started it.
async function slowFileManagerBus(home: string) {
  const services = join(home, 'services');
  await mkdir(services);
  await script(join(home, 'file-manager'), `: > ${home}/asked\ni=0\nwhile [ ! -e ${home}/release ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n`);
  await writeFile(join(services, 'fm.service'), `[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=${home}/file-manager\n`);
  const config = join(home, 'bus.conf');
  await writeFile(
    config,
    `<busconfig><type>session</type><listen>unix:path=${home}/bus</listen><servicedir>${services}</servicedir>` +
      '<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy></busconfig>',
  );
  const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address'], { stdio: ['ignore', 'pipe', 'inherit'] });
  cleanups.push(
    () =>
      new Promise<void>((resolve) => {
        daemon.once('exit', () => resolve());
        daemon.kill();
      }),
  );
  // The address is printed once the bus listens.
  await new Promise<void>((resolve) => createInterface({ input: daemon.stdout! }).once('line', () => resolve()));
  return `unix:path=${home}/bus`;
}

/// A desktop of recorders and a host started in it, with `vault` open as the project.
async function desktop(terminals: string[], { slowFileManager = false } = {}) {
  const home = await tempDir('wexa-desk-');
  cleanups.push(home.remove);
  const dirs = Object.fromEntries(
    ['config', 'data', 'bin', 'vault', 'wexa', 'records'].map((d) => [d, join(home.path, d)]),
  ) as Record<'config' | 'data' | 'bin' | 'vault' | 'wexa' | 'records', string>;
  for (const d of Object.values(dirs)) await mkdir(d, { recursive: true });
  await mkdir(join(dirs.data, 'applications'));
  await script(join(home.path, 'handler'), `printf '%s\\n' "$@" >> ${dirs.records}/handler\n`);
  await writeFile(
    join(dirs.data, 'applications', 'wexa-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${home.path}/handler %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n',
  );
  await writeFile(
    join(dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=wexa-recorder.desktop\n' +
      'x-scheme-handler/https=wexa-recorder.desktop\ninode/directory=wexa-recorder.desktop\n',
  );
  for (const name of terminals)
    await script(join(dirs.bin, name), `{ pwd; printf '%s\\n' "$@"; } > ${dirs.records}/${name}\n`);
  // The program search reads the login shell's PATH: this one keeps the PATH it was given.
  await script(join(home.path, 'shell'), 'exec /bin/sh -c "$2"\n');
  await writeFile(join(dirs.vault, 'note.md'), '# Note\n');

  const env: NodeJS.ProcessEnv = {
    HOME: home.path,
    PATH: dirs.bin,
    SHELL: join(home.path, 'shell'),
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_DATA_DIRS: join(home.path, 'none'),
    XDG_CONFIG_DIRS: join(home.path, 'none'),
    // No session bus: the file manager cannot be asked, the folder opens instead.
    DBUS_SESSION_BUS_ADDRESS: slowFileManager ? await slowFileManagerBus(home.path) : `unix:path=${home.path}/no-bus`,
  };
  const child = spawn(hostBinary(), ['--stdio', '--config-dir', dirs.wexa, '--vault', dirs.vault], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env,
  });
  const pending = new Map<number, (a: Answer) => void>();
  createInterface({ input: child.stdout! }).on('line', (line) => {
    const a = JSON.parse(line) as Answer;
    if (a.id !== undefined) pending.get(a.id)?.(a);
  });
  let next = 1;
  const answered: string[] = [];
  const call = (cmd: string, args: Record<string, unknown> = {}) =>
    new Promise<Answer>((resolve) => {
      const id = next++;
      pending.set(id, (a) => {
        answered.push(cmd);
        resolve({ ok: a.ok, err: a.err });
      });
      child.stdin!.write(JSON.stringify({ id, cmd, args }) + '\n');
    });
  cleanups.push(
    () =>
      new Promise<void>((resolve) => {
        child.once('exit', () => resolve());
        child.stdin!.end();
      }),
  );
  expect((await call('list_vault', { path: dirs.vault })).err).toBeUndefined();
  /// What a recorder wrote, once it has written (the programs run on their own).
  const record = async (name: string, lines = 1) => {
    const path = join(dirs.records, name);
    const read = async () =>
      existsSync(path) ? (await readFile(path, 'utf8')).split('\n').filter((l) => l !== '') : [];
    while ((await read()).length < lines) await new Promise((r) => setTimeout(r, 50));
    return read();
  };
  const recorded = () => existsSync(join(dirs.records, 'handler'));
  return { ...dirs, home: home.path, call, answered, record, recorded, recordsDir: dirs.records };
}

describe('desktop commands', () => {
  it('opens web pages and reveals entries with the default handler', async () => {
    const d = await desktop([]);
    expect(await d.call('open_url', { url: 'mailto:someone@example.com' })).toEqual({
      err: 'only http(s) URLs are allowed',
    });
    expect(await d.call('open_url', { url: 'not a url' })).toEqual({ err: 'not a valid URL' });
    expect(d.recorded()).toBe(false);
    expect(await d.call('open_url', { url: '  HTTPS://Example.COM  ' })).toEqual({ ok: null });
    expect(await d.record('handler')).toEqual(['https://example.com/']);

    expect(await d.call('reveal_in_explorer', { path: join(d.vault, 'note.md') })).toEqual({ ok: null });
    // No file manager on the bus: the note's folder opens.
    expect(await d.record('handler', 2)).toEqual(['https://example.com/', d.vault]);
    const outside = await tempDir();
    cleanups.push(outside.remove);
    expect(await d.call('reveal_in_explorer', { path: outside.path })).toEqual({
      err: 'That location is outside the open project.',
    });
    expect(await d.call('can_self_update')).toEqual({ ok: false });
  });

  it('opens the terminal asked for, or the first one installed, in the folder', async () => {
    const d = await desktop(['kitty', 'xterm']);
    expect(await d.call('open_terminal', { dir: d.vault, app: ' KITTY ' })).toEqual({ ok: null });
    expect(await d.record('kitty', 3)).toEqual([d.vault, '--directory', d.vault]);
    expect(existsSync(join(d.recordsDir, 'xterm'))).toBe(false);

    expect(await d.call('open_terminal', { dir: d.vault, app: 'bash' })).toEqual({
      err:
        '"bash" is not a terminal Wexa can open. Use one of: x-terminal-emulator, gnome-terminal, konsole, ' +
        'xfce4-terminal, kitty, alacritty, xterm.',
    });
    expect(await d.call('open_terminal', { dir: join(d.vault, 'note.md'), app: null })).toEqual({
      err: 'not a directory',
    });
    expect(await d.call('open_terminal', { dir: d.vault, app: 'xterm' })).toEqual({ ok: null });
    expect(await d.record('xterm')).toEqual([d.vault]);
  });

  it('tries every terminal and says which failed last', async () => {
    const d = await desktop(['konsole']);
    expect(await d.call('open_terminal', { dir: d.vault, app: null })).toEqual({ ok: null });
    expect(await d.record('konsole', 3)).toEqual([d.vault, '--workdir', d.vault]);
    const none = await desktop([]);
    expect(await none.call('open_terminal', { dir: none.vault, app: '  ' })).toEqual({
      err: 'could not open a terminal (xterm: No such file or directory (os error 2))',
    });
  });

  it('answers other commands while a slow file manager is still being asked to reveal', async () => {
    const d = await desktop([], { slowFileManager: true });
    const reveal = d.call('reveal_in_explorer', { path: join(d.vault, 'note.md') });
    while (!existsSync(join(d.home, 'asked'))) await new Promise((r) => setTimeout(r, 20));
    expect(await d.call('can_self_update')).toEqual({ ok: false });
    await writeFile(join(d.home, 'release'), '');
    // The file manager went without taking its name: the note's folder opens instead.
    expect(await reveal).toEqual({ ok: null });
    expect(d.answered.slice(-2)).toEqual(['can_self_update', 'reveal_in_explorer']);
    expect(await d.record('handler')).toEqual([d.vault]);
  });

  it('opens another window only on a folder the user picked', async () => {
    const d = await desktop([]);
    const never = await tempDir();
    cleanups.push(never.remove);
    expect(await d.call('open_new_instance', { vault: never.path })).toEqual({
      err: 'Wexa can only open a folder you picked.',
    });
  });
});
