// Requests nesting deeper than the core's limit are refused before any handler runs, on both
// transports, and the host answers the next request: a deep value used to recurse until the
// stack ran out.
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { startHost, tempDir, type Host } from './support/host';
import { startStdio } from './support/stdio';

const limit = 256;
const refused = `a request may nest at most ${limit} levels`;
const nested = (levels: number) => '['.repeat(levels) + ']'.repeat(levels);
const nestedObject = (levels: number) => '{"a":'.repeat(levels - 1) + '{}' + '}'.repeat(levels - 1);

// Each line must be refused as a whole; `id` is the id its answer carries (null: unreadable).
function hostileLines(vault: string): { name: string; body: (id: string) => string; id: number | null }[] {
  const v = JSON.stringify(vault);
  const deep = nested(100000);
  return [
    { name: 'deep id', body: () => `{"id":${nested(60000)},"cmd":"startup_vault"}`, id: null },
    { name: 'deep object id', body: () => `{"id":${nestedObject(60000)},"cmd":"startup_vault"}`, id: null },
    { name: 'prefs_set', body: (id) => `{"id":${id},"cmd":"prefs_set","args":{"value":${deep}}}`, id: 1 },
    {
      name: 'save_recovery_data',
      body: (id) => `{"id":${id},"cmd":"save_recovery_data","args":{"value":{"originalPath":"/x.md","d":${deep}}}}`,
      id: 1,
    },
    {
      name: 'write_wexa_json',
      body: (id) => `{"id":${id},"cmd":"write_wexa_json","args":{"vault":${v},"relPath":".wexa/a.json","updates":{"k":${deep}}}}`,
      id: 1,
    },
    {
      name: 'update_frontmatter_value',
      body: (id) =>
        `{"id":${id},"cmd":"update_frontmatter_value","args":{"vault":${v},"path":${JSON.stringify(join(vault, 'n.md'))},"key":"k","value":${deep}}}`,
      id: 1,
    },
  ];
}

// The deepest line the limit allows: `{"id":…,"cmd":"prefs_set","args":{"value":[…]}}` at 256 levels.
const atLimit = (id: string) => `{"id":${id},"cmd":"prefs_set","args":{"value":${nested(limit - 2)}}}`;
const overLimit = (id: string) => `{"id":${id},"cmd":"prefs_set","args":{"value":${nested(limit - 1)}}}`;

async function vaultWithNote() {
  const vault = await tempDir('wexa-vault-');
  await writeFile(join(vault.path, 'n.md'), '---\nk: v\n---\nbody\n');
  return vault;
}

describe('deep requests over --stdio', () => {
  it('answers each with one error and the id when readable, then answers the next request', async () => {
    const vault = await vaultWithNote();
    const config = await tempDir();
    const host = startStdio(['--config-dir', join(config.path, 'wexa'), '--vault', vault.path], { release: true });
    for (const [i, c] of hostileLines(vault.path).entries()) {
      host.sendLine(c.body(String(i + 1)));
      host.send({ id: 1000 + i, cmd: 'prefs_get', args: {} });
      const [answer, next] = await host.next(2);
      expect(answer, c.name).toEqual({ id: c.id === null ? null : i + 1, err: refused });
      expect(next, c.name).toHaveProperty('id', 1000 + i);
    }
    expect(await readFile(join(vault.path, 'n.md'), 'utf8')).toBe('---\nk: v\n---\nbody\n');
    host.sendLine(overLimit('7'));
    host.sendLine(atLimit('8'));
    host.send({ id: 9, cmd: 'prefs_get', args: {} });
    expect(await host.next(3)).toEqual([
      { id: 7, err: refused },
      { id: 8, ok: null },
      { id: 9, ok: JSON.parse(nested(limit - 2)) },
    ]);
    expect(await host.stop()).toBe(0);
    await vault.remove();
    await config.remove();
  });
});

describe('deep requests over --serve', () => {
  let host: Host | undefined;
  afterEach(async () => {
    await host?.stop();
  });

  it('answers each with one error and keeps serving', async () => {
    const vault = await vaultWithNote();
    host = await startHost({ release: true, vault: vault.path });
    const post = async (body: string) =>
      (await fetch(host!.url + 'ipc', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body })).json();
    for (const c of hostileLines(vault.path)) {
      expect(await post(c.body('1')), c.name).toEqual({ err: refused });
      expect(await host.call('prefs_get'), c.name).toHaveProperty('ok');
    }
    expect(await post(overLimit('1'))).toEqual({ err: refused });
    expect(await post(atLimit('1'))).toEqual({ ok: null });
    expect(await host.call('prefs_get')).toEqual({ ok: JSON.parse(nested(limit - 2)) });
    expect(host.process.exitCode).toBeNull();
    expect(await readFile(join(vault.path, 'n.md'), 'utf8')).toBe('---\nk: v\n---\nbody\n');
    await vault.remove();
  });
});
