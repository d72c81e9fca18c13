// Third-party npm packages the Vitest tests read as real-world input: the Node twin of
// npm_fixtures.cc. `scripts/fetch-fixtures.sh` (run by the set-up) caches the tarballs pinned in
// tests/fixtures/npm-packs.json outside the repo; tests only unpack them, never reach the network.
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

const manifestPath = resolve(import.meta.dirname, '../fixtures/npm-packs.json');
const RUN_SET_UP = 'run `make setup` (or scripts/fetch-fixtures.sh) to fetch the pinned npm fixtures';

/// The cache folder: $XDG_CACHE_HOME/wexa-fixtures, else ~/.cache/wexa-fixtures.
export function npmFixtureCache(): string {
  const xdg = process.env.XDG_CACHE_HOME;
  return join(xdg ? xdg : join(homedir(), '.cache'), 'wexa-fixtures');
}

/// The cached tarball of the pinned pack `name`; throws a sentence saying to run the set-up.
export function npmPackPath(name: string): string {
  const manifest = JSON.parse(readFileSync(manifestPath, 'utf8')) as { packs: { name: string; version: string }[] };
  const pack = manifest.packs.find((p) => p.name === name);
  if (!pack) throw new Error(`${name} is not pinned in ${manifestPath}`);
  // npm pack names the file after the package without its scope's '@', '/' becoming '-'.
  const file = `${pack.name.replace(/^@/, '').replace(/\//g, '-')}-${pack.version}.tgz`;
  const path = join(npmFixtureCache(), file);
  if (!existsSync(path)) throw new Error(`${path} is missing: ${RUN_SET_UP}.`);
  return path;
}

/// Unpacks the pack below `into` and answers its package folder (`<into>/package`).
export async function unpackNpmPack(name: string, into: string): Promise<string> {
  const tarball = npmPackPath(name);
  mkdirSync(into, { recursive: true });
  // As root tar would give the files the archive's owners; the tests want them as their own.
  await promisify(execFile)('tar', ['--no-same-owner', '-xzf', tarball, '-C', into]);
  return join(into, 'package');
}
