// Publishing, pulling and settling a conflicted pull in the whole app over the real core and the
// user's git, in Chromium: a site cloned from a bare repository, and a second clone that pushes;
// what publishing says when it fails, and the open tabs after a pull that moves notes.

import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { repoRoot, startHost, tempDir, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { appPage, loadEnded, routeCommands } from './app-page';
import { row } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let dir: { path: string; remove: () => Promise<void> } | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, dir]);

// Two different valid 1x1 PNGs: the red and the blue pixel.
const PNG_RED = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==', 'base64');
const PNG_BLUE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYPj/HwADAgH/eL9GtQAAAABJRU5ErkJggg==', 'base64');
const NOTE = 'src/content/blog/first.md';
const PIC = 'src/content/blog/pic.png';
const AUTHORS = 'src/data/authors.json';

const git = (cwd: string, ...args: string[]) => execFileSync('git', args, { cwd, encoding: 'utf8' }).trim();

function clone(at: string, remote: string, to: string) {
  git(at, 'clone', '-q', remote, to);
  git(to, 'config', 'user.name', 'Writer');
  git(to, 'config', 'user.email', 'writer@example.org');
}

type Repos = { mine: string; other: string; remote: string };
const repos = (at: string): Repos => ({ mine: join(at, 'mine'), other: join(at, 'other'), remote: join(at, 'remote.git') });

// Each set of repositories is built once per file, in a folder of its own, and copied into each
// test's folder: the dozen git runs that make it are paid once. A copy's clones are pointed at
// its own remote, and their indexes refreshed for the new inodes and change times, so git sees
// them as just cloned.
let templates: { path: string; remove: () => Promise<void> } | undefined;
const built = new Map<string, string>();
afterAll(() => templates?.remove());

async function fromTemplate(key: string, build: (at: string) => void): Promise<Repos> {
  templates ??= await tempDir('wexa-e2e-publish-templates-');
  let from = built.get(key);
  if (!from) {
    from = join(templates.path, String(built.size));
    mkdirSync(from);
    build(from);
    built.set(key, from);
  }
  dir = await tempDir('wexa-e2e-publish-');
  const copy = repos(dir.path);
  execFileSync('cp', ['-a', ...Object.values(repos(from)), dir.path]);
  for (const clone of [copy.mine, copy.other]) {
    const config = join(clone, '.git/config');
    writeFileSync(config, readFileSync(config, 'utf8').replaceAll(repos(from).remote, copy.remote));
    git(clone, 'update-index', '-q', '--refresh');
  }
  return copy;
}

/// A bare remote with a small site, this computer's clone (the vault) and another one. The site
/// may lie in a subfolder `sub` of its repository, with `extra` notes of its own.
function sites(sub = '', extra: Record<string, string> = {}): Promise<Repos> {
  return fromTemplate(JSON.stringify([sub, extra]), (at) => buildSites(at, sub, extra));
}

function buildSites(at: string, sub: string, extra: Record<string, string>) {
  const seed = join(at, 'seed');
  const site = join(seed, sub);
  mkdirSync(join(site, 'src/content/blog'), { recursive: true });
  // The site names its package manager, as one with a lock file does: opening it then asks no
  // program for its version, which is not what these tests are about.
  writeFileSync(join(site, 'package.json'), JSON.stringify({ name: 'site', private: true, packageManager: 'npm@10.0.0', dependencies: { astro: '5.0.0' } }));
  writeFileSync(join(site, 'astro.config.mjs'), 'export default {};\n');
  writeFileSync(join(site, NOTE), '---\ntitle: First post\n---\nLine one\nLine two\n');
  writeFileSync(join(site, PIC), PNG_RED);
  for (const [path, body] of Object.entries(extra)) {
    mkdirSync(dirname(join(site, path)), { recursive: true });
    writeFileSync(join(site, path), body);
  }
  seedRemote(at, seed);
}

/// The bare remote made of the files in `seed` as its first commit, and the two clones of it.
function seedRemote(at: string, seed: string) {
  const { remote, mine, other } = repos(at);
  git(at, 'init', '-q', '--bare', '-b', 'main', remote);
  git(at, 'init', '-q', '-b', 'main', seed);
  git(seed, 'add', '-A');
  git(seed, '-c', 'user.name=Seed', '-c', 'user.email=seed@example.org', 'commit', '-qm', 'Start');
  git(seed, 'remote', 'add', 'origin', remote);
  git(seed, 'push', '-q', 'origin', 'main');
  clone(at, remote, mine);
  clone(at, remote, other);
}

function push(other: string, files: Record<string, string | Buffer>, message: string) {
  git(other, 'pull', '-q', '--rebase');
  for (const [path, body] of Object.entries(files)) writeFileSync(join(other, path), body);
  git(other, 'add', '-A');
  git(other, 'commit', '-qm', message);
  git(other, 'push', '-q', 'origin', 'main');
}

async function openApp(vault: string): Promise<Page> {
  const config = join(dir!.path, 'config');
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'manual' } }));
  host = await startHost({ vault, configDir: config });
  const { page } = await appPage(browser);
  await page.goto(host.url);
  await page.waitForSelector('.wx-tree');
  await loadEnded(page);
  return page;
}

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Publish' });
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

async function openNote(page: Page, vault: string) {
  await row(page, join(vault, NOTE)).click();
  await page.locator('.cm-content').waitFor();
}

async function editLine(page: Page, from: string, to: string) {
  await page.locator('.cm-line', { hasText: from }).click();
  await page.keyboard.press('End');
  await page.keyboard.type(to);
}

/// Publishes into a pull that conflicts, and opens the conflict editor.
async function openConflicts(page: Page) {
  await page.keyboard.press('Control+Shift+S');
  await dialog(page).getByRole('button', { name: 'Publish', exact: true }).click();
  await dialog(page).getByText('Nothing was published', { exact: true }).waitFor();
  await dialog(page).getByRole('button', { name: 'Choose versions' }).click();
}

/// The conflict editor's entry of a file, chosen to be edited conflict by conflict.
async function editConflict(page: Page, path: string) {
  const entry = dialog(page).locator(`.wx-cx-file[data-path="${path}"]`);
  await entry.getByRole('radio', { name: 'Edit' }).click();
  return entry;
}

describe('publishing', () => {
  it('publishes an edit with the automatic message, warns of outside changes, and pulls from the hint', async () => {
    const { mine, other, remote } = await sites();
    const page = await openApp(mine);
    await openNote(page, mine);
    await editLine(page, 'Line two', ' and more');
    await page.keyboard.press('Control+Shift+S');
    const message = dialog(page).getByRole('textbox', { name: 'Commit message' });
    await message.waitFor();
    expect(await message.inputValue()).toBe(`Update content: 1 file changed (${today()})`);
    await dialog(page).getByRole('button', { name: 'Publish', exact: true }).click();
    await dialog(page).getByText('Published to main').waitFor();
    expect(git(remote, 'log', '-1', '--format=%s', 'main')).toBe(`Update content: 1 file changed (${today()})`);
    expect(git(remote, 'show', `main:${NOTE}`)).toContain('Line two and more');
    await dialog(page).getByRole('button', { name: 'Close' }).click();

    writeFileSync(join(mine, 'astro.config.mjs'), 'export default { site: "https://example.org" };\n');
    await page.keyboard.press('Control+Shift+S');
    await dialog(page).locator('.wx-pub-outside').waitFor();
    expect(await dialog(page).locator('.wx-pub-outside p').innerText()).toBe(
      'This change is outside the content folder, such as astro.config.mjs. That is site code or settings rather than writing, and publishing sends it live with your changes.',
    );
    await dialog(page).getByRole('button', { name: 'Close' }).click();
    git(mine, 'checkout', '--', 'astro.config.mjs');

    push(other, { 'src/content/blog/second.md': '---\ntitle: Second post\n---\nFrom elsewhere.\n' }, 'Second post');
    await page.keyboard.press('Control+Shift+S');
    // The dialog's fetch finds the new commit.
    await dialog(page).getByText('Nothing to publish').waitFor();
    await dialog(page).getByRole('button', { name: 'Pull 1 commit' }).waitFor();
    await dialog(page).getByRole('button', { name: 'Close' }).click();
    const hint = page.getByRole('button', { name: '1 commit on origin/main to pull. Click to pull them.' });
    await hint.waitFor();
    await hint.click();
    await dialog(page).getByText('Pulled 1 commit from origin/main.').waitFor();
    expect(await dialog(page).locator('.wx-pub-done p').allInnerTexts()).toEqual([
      'Pulled 1 commit from origin/main.',
      'Everything is published',
      'Your working tree is clean and in sync.',
    ]);
    await dialog(page).getByRole('button', { name: 'Close' }).click();
    await row(page, join(mine, 'src/content/blog/second.md')).waitFor();
    await hint.waitFor({ state: 'detached' });
  });
});

describe('what publishing lists', () => {
  it('lists and counts each file of a new folder, and says that a submodule\'s own changes cannot go out', async () => {
    const { mine, remote } = await fromTemplate('submodule', (at) => {
      buildSites(at, '', {});
      const { mine } = repos(at);
      const theme = join(at, 'theme.git');
      git(at, 'init', '-q', '--bare', '-b', 'main', theme);
      git(mine, 'push', '-q', theme, 'main');
      git(mine, '-c', 'protocol.file.allow=always', 'submodule', 'add', '-q', theme, 'src/theme');
      git(mine, 'commit', '-qm', 'Theme');
      git(mine, 'push', '-q', 'origin', 'main');
    });
    const bulk = join(mine, 'src/content/blog/bulk');
    mkdirSync(bulk);
    const names = Array.from({ length: 12 }, (_, i) => `post-${String(i).padStart(2, '0')}.md`);
    for (const name of names) writeFileSync(join(bulk, name), `---\ntitle: ${name}\n---\nText.\n`);
    writeFileSync(join(mine, 'src/theme', NOTE), 'Changed inside the theme.\n');
    const themeHead = git(remote, 'rev-parse', 'main:src/theme');

    const page = await openApp(mine);
    await page.keyboard.press('Control+Shift+S');
    const message = dialog(page).getByRole('textbox', { name: 'Commit message' });
    await message.waitFor();
    expect(await message.inputValue()).toBe(`Update content: 12 files changed (${today()})`);
    expect(await dialog(page).locator('.wx-pub-summary > span').first().innerText()).toBe('12 changes ready to publish');
    const paths = await dialog(page).locator('.wx-pub-changes .wx-pub-path').allInnerTexts();
    expect(paths).toEqual([...names.map((n) => `src/content/blog/bulk/${n}`), 'src/theme']);
    expect(await dialog(page).locator('.wx-pub-submodule').innerText()).toBe(
      'src/theme is a separate repository inside this site (a submodule), and files inside it changed. Those changes cannot be published from here: commit and push them in src/theme itself, then publish.',
    );
    expect(await dialog(page).locator('.wx-pub-outside').count()).toBe(0);

    await dialog(page).getByRole('button', { name: 'Publish', exact: true }).click();
    await dialog(page).getByText('Published to main').waitFor();
    expect(git(remote, 'show', '--name-only', '--format=', 'main').split('\n')).toEqual(names.map((n) => `src/content/blog/bulk/${n}`));
    expect(git(remote, 'rev-parse', 'main:src/theme')).toBe(themeHead);
    expect(git(mine, 'status', '--porcelain')).toBe('M src/theme');
  });
});

describe('conflicts', () => {
  async function conflicted() {
    const s = await fromTemplate('conflicted', (at) => {
      buildSites(at, '', {});
      const { mine, other } = repos(at);
      push(other, { [NOTE]: '---\ntitle: First post\n---\nLine one\nLine two, theirs\n', [PIC]: PNG_BLUE }, 'Their edit');
      writeFileSync(join(mine, PIC), PNG_RED.length === PNG_BLUE.length ? Buffer.concat([PNG_RED, Buffer.from([0])]) : PNG_RED);
    });
    const page = await openApp(s.mine);
    await openNote(page, s.mine);
    await editLine(page, 'Line two', ', mine');
    return { ...s, page };
  }

  it('settles a note by region and a PNG by side, and reloads the open tab', async () => {
    const { mine, page } = await conflicted();
    const myPng = readFileSync(join(mine, PIC));
    await openConflicts(page);
    const files = dialog(page).locator('.wx-cx-file');
    await files.first().waitFor();
    expect(await files.count()).toBe(2);
    const png = dialog(page).locator(`.wx-cx-file[data-path="${PIC}"]`);
    expect(await png.getByRole('radio').allInnerTexts()).toEqual(['Keep mine', 'Take theirs']);
    await png.getByRole('radio', { name: 'Keep mine' }).click();
    const note = dialog(page).locator(`.wx-cx-file[data-path="${NOTE}"]`);
    await note.getByRole('radio', { name: 'Edit' }).click();
    await note.getByRole('button', { name: 'Keep both, mine first' }).click();
    await dialog(page).getByRole('button', { name: 'Finish merge' }).click();
    await dialog(page).getByText('Merged. Publish sends the merge to the remote.').waitFor();

    expect(readFileSync(join(mine, PIC)).equals(myPng)).toBe(true);
    expect(readFileSync(join(mine, NOTE), 'utf8')).toBe('---\ntitle: First post\n---\nLine one\nLine two, mine\nLine two, theirs\n');
    await page.locator('.cm-line', { hasText: 'Line two, theirs' }).waitFor();
  });

  it('puts everything back on Cancel pull', async () => {
    const { mine, page } = await conflicted();
    await page.keyboard.press('Control+Shift+S');
    await dialog(page).getByRole('button', { name: 'Publish', exact: true }).click();
    await dialog(page).getByText('Nothing was published', { exact: true }).waitFor();
    const before = { note: readFileSync(join(mine, NOTE), 'utf8'), png: readFileSync(join(mine, PIC)), head: git(mine, 'rev-parse', 'HEAD') };
    await dialog(page).getByRole('button', { name: 'Choose versions' }).click();
    await dialog(page).getByRole('button', { name: 'Cancel pull' }).click();
    await dialog(page).getByText('Cancelled. Everything is as it was before the pull.').waitFor();
    expect({ note: readFileSync(join(mine, NOTE), 'utf8'), png: readFileSync(join(mine, PIC)), head: git(mine, 'rev-parse', 'HEAD') }).toEqual(before);
  });

  it('will not pull while a tab cannot be saved', async () => {
    const { mine, page } = await conflicted();
    await page.keyboard.press('Control+Shift+S');
    await dialog(page).getByRole('button', { name: 'Publish', exact: true }).click();
    await dialog(page).getByText('Nothing was published', { exact: true }).waitFor();
    await dialog(page).getByRole('button', { name: 'Close' }).click();
    // The disk refuses every save from now on, so the tab stays unsaved.
    await routeCommands(page, async (cmd, _args, route) => {
      if (cmd !== 'write_note') return false;
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ err: 'No space left on device (os error 28)' }) });
      return true;
    });
    await editLine(page, 'Line one', ' again');
    const head = git(mine, 'rev-parse', 'HEAD');
    await page.keyboard.press('Control+Shift+P');
    await dialog(page).getByText('Save or close First post before pulling. Nothing was pulled.').waitFor();
    expect(await dialog(page).locator('.wx-modal-buttons button').allInnerTexts()).toEqual(['Close', 'Back', 'Retry']);
    expect(git(mine, 'rev-parse', 'HEAD')).toBe(head);
    expect(readFileSync(join(mine, NOTE), 'utf8')).not.toContain('again');
  });

  it('offers Keep both in a JSON data file only where the file still reads, and refuses a mix that does not', async () => {
    // Mine moved the name below the bio and changed the bio; theirs changed both in place.
    const entry = (lines: string[]) => `[\n  {\n${lines.map((l) => `    ${l}`).join('\n')}\n  }\n]\n`;
    const common = ['"role": "writer",', '"posts": 1,', '"active": true,', '"site": "https://ann.example",'];
    const base = entry(['"id": "ann",', '"name": "Ann Lee",', ...common, '"bio": "Writes.",', '"since": 2020']);
    const theirs = entry(['"id": "ann",', '"name": "Ann L.",', ...common, '"bio": "Writes about ferries.",', '"since": 2020']);
    const ours = entry(['"id": "ann",', ...common, '"bio": "Writes about trains.",', '"name": "Ann Lee",', '"since": 2020']);
    const { mine } = await fromTemplate('data-conflict', (at) => {
      buildSites(at, '', {});
      const { mine, other } = repos(at);
      mkdirSync(join(other, 'src/data'));
      push(other, { [AUTHORS]: base }, 'Authors');
      git(mine, 'pull', '-q');
      push(other, { [AUTHORS]: theirs }, 'Their authors');
      writeFileSync(join(mine, AUTHORS), ours);
    });
    const page = await openApp(mine);
    await openConflicts(page);
    const authors = await editConflict(page, AUTHORS);
    const regions = authors.locator('.wx-cx-region');
    await regions.first().waitFor();
    expect(await regions.count()).toBe(2);
    const keep = (region: number, side: 'Mine' | 'Theirs') =>
      regions.nth(region).locator('.wx-cx-col', { hasText: side }).getByRole('button', { name: 'Keep this' }).click();
    const both = (region: number) => regions.nth(region).getByRole('button', { name: 'Keep both, mine first' });
    // Both bios, or both names, would set one key twice in one object.
    expect([await both(0).count(), await both(1).count()]).toEqual([0, 0]);
    await keep(1, 'Theirs');
    await both(0).waitFor();
    expect(await both(1).count()).toBe(0);

    await keep(0, 'Theirs');
    await keep(1, 'Mine');
    const waiting = readFileSync(join(mine, AUTHORS), 'utf8');
    await dialog(page).getByRole('button', { name: 'Finish merge' }).click();
    const error = dialog(page).locator('.wx-cx-error');
    await error.waitFor();
    expect(await error.innerText()).toBe('src/data/authors.json would not be valid JSON with these choices: "name" appears twice in one object.');
    expect(readFileSync(join(mine, AUTHORS), 'utf8')).toBe(waiting);

    await keep(0, 'Mine');
    await dialog(page).getByRole('button', { name: 'Finish merge' }).click();
    await dialog(page).getByText('Merged. Publish sends the merge to the remote.').waitFor();
    expect(readFileSync(join(mine, AUTHORS), 'utf8')).toBe(ours);
  });
});

describe('a conflict on a site that builds', () => {
  // The dev blog with a data collection beside its posts, and a page showing both, so the build
  // shows what the site reads of a settled conflict.
  const fixture = join(repoRoot, 'tests/fixtures/dev-blog');
  const POST = 'src/content/blog/first-post.md';
  const PEOPLE = 'src/data/people.json';
  const post = (description: string) => `---\ntitle: First post\ndescription: ${description}\npubDate: 2026-01-05\n---\n\nThe first post.\n`;
  const people = (...names: string[]) => `[\n${names.map((n) => `  { "id": "${n.toLowerCase()}", "name": "${n}" }`).join(',\n')}\n]\n`;
  const CONFIG = (config: string) =>
    config
      .replace("import { glob } from 'astro/loaders';", "import { file, glob } from 'astro/loaders';")
      .replace('export const collections = { blog };', "const people = defineCollection({ loader: file('src/data/people.json'), schema: z.object({ name: z.string() }) });\n\nexport const collections = { blog, people };");
  const PAGE = `---\nimport { getCollection } from 'astro:content';\nconst people = await getCollection('people');\nconst posts = await getCollection('blog');\n---\n<ul>{people.map((p) => <li>{p.data.name}</li>)}</ul>\n<p>{posts.map((p) => p.data.description).join(' | ')}</p>\n`;

  function buildBlog(at: string) {
    const seed = join(at, 'seed');
    mkdirSync(seed);
    for (const name of readdirSync(fixture)) if (name !== 'node_modules') execFileSync('cp', ['-a', join(fixture, name), seed]);
    writeFileSync(join(seed, '.gitignore'), 'node_modules/\n.astro/\ndist/\n');
    const config = join(seed, 'src/content.config.ts');
    writeFileSync(config, CONFIG(readFileSync(config, 'utf8')));
    mkdirSync(join(seed, 'src/data'));
    writeFileSync(join(seed, PEOPLE), people('Ann'));
    writeFileSync(join(seed, POST), post('Old words.'));
    writeFileSync(join(seed, 'src/pages/crew.astro'), PAGE);
    seedRemote(at, seed);
    push(repos(at).other, { [POST]: post('Their words.'), [PEOPLE]: people('Ann', 'Cy') }, 'Their edits');
  }

  it('offers Keep both only where the site still reads the file, and the merge builds and publishes', { timeout: 300_000 }, async () => {
    expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/fetch-fixtures.sh for the dev-blog fixture').toBe(true);
    const { mine, other, remote } = await fromTemplate('blog-conflict', buildBlog);
    execFileSync('cp', ['-al', join(fixture, 'node_modules'), mine]);
    writeFileSync(join(mine, POST), post('My words.'));
    writeFileSync(join(mine, PEOPLE), people('Ann', 'Bo'));
    const page = await openApp(mine);
    await openConflicts(page);

    // Both descriptions would set the key twice; theirs is kept.
    const note = await editConflict(page, POST);
    const region = note.locator('.wx-cx-region');
    await region.waitFor();
    expect(await region.getByRole('button', { name: 'Keep both, mine first' }).count()).toBe(0);
    await region.locator('.wx-cx-col', { hasText: 'Theirs' }).getByRole('button', { name: 'Keep this' }).click();
    // Each side added its own person: both are kept, as two entries of the list.
    const data = await editConflict(page, PEOPLE);
    await data.getByRole('button', { name: 'Keep both, mine first' }).click();
    await dialog(page).getByRole('button', { name: 'Finish merge' }).click();
    await dialog(page).getByText('Merged. Publish sends the merge to the remote.').waitFor();

    expect(readFileSync(join(mine, POST), 'utf8')).toBe(post('Their words.'));
    expect(readFileSync(join(mine, PEOPLE), 'utf8')).toBe(people('Ann', 'Bo', 'Cy'));
    const built = spawnSync(join(mine, 'node_modules/.bin/astro'), ['build'], { cwd: mine, env: { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' }, encoding: 'utf8', timeout: 180_000 });
    expect(built.status, built.stdout + built.stderr).toBe(0);
    const shown = readFileSync(join(mine, 'dist/crew/index.html'), 'utf8');
    expect(['Ann', 'Bo', 'Cy', 'Their words.'].filter((t) => !shown.includes(t))).toEqual([]);

    // Sent, the other clone gets the merge as it was settled.
    await dialog(page).getByRole('button', { name: 'Sync', exact: true }).click();
    await expect.poll(() => git(remote, 'rev-list', '--count', 'main')).toBe('4');
    git(other, 'pull', '-q');
    expect([readFileSync(join(other, POST), 'utf8'), readFileSync(join(other, PEOPLE), 'utf8')]).toEqual([post('Their words.'), people('Ann', 'Bo', 'Cy')]);
  });
});

describe('a clean pull that sets a key twice', () => {
  // Each side adds its own author, lines apart: git merges the two without a conflict, and the
  // note then holds the key twice, which the site's build refuses.
  const fixture = join(repoRoot, 'tests/fixtures/dev-blog');
  const POST = 'src/content/blog/first-post.md';
  const post = (afterTitle: string, atEnd: string) =>
    `---\ntitle: First post\n${afterTitle}description: Old words.\npubDate: 2026-01-05\ndraft: false\n${atEnd}---\n\nThe first post.\n`;

  function buildBlog(at: string) {
    const seed = join(at, 'seed');
    mkdirSync(seed);
    for (const name of readdirSync(fixture)) if (name !== 'node_modules') execFileSync('cp', ['-a', join(fixture, name), seed]);
    writeFileSync(join(seed, '.gitignore'), 'node_modules/\n.astro/\ndist/\n');
    writeFileSync(join(seed, POST), post('', ''));
    seedRemote(at, seed);
    push(repos(at).other, { [POST]: post('', 'author: Them\n') }, 'Their author');
  }

  it('names the note in the pull, and the dashboard, the properties and the publish checks mark it', { timeout: 300_000 }, async () => {
    expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/fetch-fixtures.sh for the dev-blog fixture').toBe(true);
    const { mine } = await fromTemplate('blog-repeated-key', buildBlog);
    execFileSync('cp', ['-al', join(fixture, 'node_modules'), mine]);
    writeFileSync(join(mine, POST), post('author: Me\n', ''));
    git(mine, 'commit', '-qam', 'My author');
    const page = await openApp(mine);

    await page.keyboard.press('Control+Shift+P');
    await dialog(page).getByText('Pulled 1 commit from origin/main. Your 1 commit not yet published now sits on top of them.').waitFor();
    expect(await dialog(page).locator('.wx-pub-unreadable').innerText()).toBe(
      `After the pull, the front matter of ${POST} does not read, so your site's build will fail. Fix it in source mode before you publish.`,
    );
    expect(readFileSync(join(mine, POST), 'utf8')).toBe(post('author: Me\n', 'author: Them\n'));
    // The mark is true: the site's own sync refuses the merged note.
    const synced = spawnSync(join(mine, 'node_modules/.bin/astro'), ['sync'], { cwd: mine, env: { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' }, encoding: 'utf8', timeout: 180_000 });
    expect(synced.status, synced.stdout + synced.stderr).not.toBe(0);
    expect(synced.stdout + synced.stderr).toContain('duplicated mapping key');
    await dialog(page).getByRole('button', { name: 'Close' }).click();

    const reason = 'The frontmatter is not valid YAML, so the build will fail: author appears twice in one mapping (line 6)';
    await page.keyboard.press('Control+Shift+H');
    const issue = page.locator('.wx-dash-card .wx-dash-issue');
    await expect.poll(() => issue.getAttribute('title')).toBe(reason);
    expect(await issue.textContent()).toBe('Build error');

    await row(page, join(mine, POST)).click();
    await page.locator('.wx-fm-invalid').getByText('Invalid frontmatter').waitFor();

    // Changed again, the note goes out with the publish checks' warning.
    writeFileSync(join(mine, POST), post('author: Me\n', 'author: Them\n') + 'More.\n');
    await page.keyboard.press('Control+Shift+S');
    const check = dialog(page).locator('.wx-pub-check');
    await check.waitFor();
    expect(await check.innerText()).toBe(
      `A post you are publishing has frontmatter your site's build will reject, so the deploy will fail. In ${POST}: The frontmatter is not valid YAML, so the build will fail: author appears twice in one mapping`,
    );
  });
});

describe('publish failures', () => {
  it('says an unreachable remote in words, keeps the one commit on Retry, links a new branch, and sends it again once deleted', async () => {
    const { mine, other, remote } = await sites();
    git(mine, 'remote', 'set-url', 'origin', join(dir!.path, 'nowhere.git'));
    const page = await openApp(mine);
    await openNote(page, mine);
    await editLine(page, 'Line two', ' and more');
    await page.keyboard.press('Control+Shift+S');
    await dialog(page).getByRole('button', { name: 'Publish', exact: true }).click();
    await dialog(page).getByText('Publish failed').waitFor();
    expect(await dialog(page).locator('.wx-pub-message').innerText()).toBe(
      'The repository at origin was not found, or your git account cannot see it. Your change is committed on this computer and not yet published.',
    );
    await dialog(page).getByRole('button', { name: 'Details' }).click();
    expect(await dialog(page).locator('.wx-pub-pre').innerText()).toContain('pull failed:');
    const commits = git(mine, 'rev-list', '--count', 'HEAD');
    await dialog(page).getByRole('button', { name: 'Retry' }).click();
    // The open Details close when the try starts, and the toggle is back when it has failed again.
    await dialog(page).locator('.wx-pub-pre').waitFor({ state: 'detached' });
    await dialog(page).getByRole('button', { name: 'Details' }).waitFor();
    expect(await dialog(page).locator('.wx-pub-message').innerText()).toContain('Your change is committed on this computer and not yet published.');
    expect(git(mine, 'rev-list', '--count', 'HEAD')).toBe(commits);

    // Closes the dialog, types at the end of a line and publishes the branch drafts, which says `note`.
    const editAndPublish = async (line: string, typed: string, note: string) => {
      await dialog(page).getByRole('button', { name: 'Close' }).click();
      await editLine(page, line, typed);
      await page.keyboard.press('Control+Shift+S');
      await dialog(page).getByRole('button', { name: 'Publish', exact: true }).click();
      await dialog(page).getByText('Published to drafts').waitFor();
      await dialog(page).getByText(note).waitFor();
    };

    // Reachable again, on a branch the remote does not have yet.
    git(mine, 'remote', 'set-url', 'origin', remote);
    git(mine, 'checkout', '-q', '-b', 'drafts');
    await editAndPublish('Line one', ' again', 'The branch drafts had nothing to follow on the remote, so Wexa set it to follow origin/drafts.');
    expect(git(remote, 'show', 'drafts:' + NOTE)).toContain('Line one again');

    // Deleted on the remote by the other clone: the next publish sends it up again.
    git(other, 'push', '-q', 'origin', '--delete', 'drafts');
    await editAndPublish(
      'Line one again',
      ', and again',
      'The branch drafts was gone from the remote, so Wexa published it there again as a new branch, origin/drafts.',
    );
    expect(git(remote, 'show', 'drafts:' + NOTE)).toContain('Line one again, and again');
  });
});

describe('a pull over the data editor', () => {
  const DATA_CONFIG = `import { defineCollection } from 'astro:content';
import { file } from 'astro/loaders';
export const collections = { authors: defineCollection({ loader: file('src/data/authors.json') }) };
`;
  const AUTHORS = '[\n  { "id": "ann", "name": "Ann Lee", "bio": "Writes about trains." },\n\n\n  { "id": "bo", "name": "Bo Berg", "bio": "Edits." }\n]\n';

  it('is refused while the form holds unsaved typing, which stays in the form', async () => {
    const { mine, other } = await sites('', { 'src/content.config.ts': DATA_CONFIG, 'src/data/authors.json': AUTHORS });
    const page = await openApp(mine);
    await page.getByRole('tab', { name: 'Authors' }).click();
    await page.getByRole('button', { name: /Ann Lee/ }).click();
    const bio = page.getByLabel('bio');
    await bio.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' And ferries.', { delay: 10 });
    push(other, { 'src/data/authors.json': AUTHORS.replace('Edits.', 'Edits a lot.') }, 'Bo edits more');
    const head = git(mine, 'rev-parse', 'HEAD');

    await page.keyboard.press('Control+Shift+P');
    await dialog(page).getByText('Save or close the ann entry of authors before pulling. Nothing was pulled.').waitFor();
    expect(git(mine, 'rev-parse', 'HEAD')).toBe(head);
    expect(readFileSync(join(mine, 'src/data/authors.json'), 'utf8')).toBe(AUTHORS);
    await dialog(page).getByRole('button', { name: 'Close' }).click();
    expect(await bio.inputValue()).toBe('Writes about trains. And ferries.');

    // Saved, the form no longer stands in the way.
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.locator('.wx-data-status', { hasText: 'Saved ann.' }).waitFor();
    await page.keyboard.press('Control+Shift+P');
    await dialog(page).getByText('Pulled 1 commit from origin/main.').waitFor();
    const merged = readFileSync(join(mine, 'src/data/authors.json'), 'utf8');
    expect(merged).toContain('Writes about trains. And ferries.');
    expect(merged).toContain('Edits a lot.');
  });
});

describe('publishing where a commit would be lost', () => {
  it.each([
    [
      'a detached HEAD',
      (mine: string) => git(mine, 'checkout', '-q', '--detach'),
      'This repository is not on a branch (a detached HEAD), so a commit would belong to no branch. Check out a branch in a terminal first, then publish.',
    ],
    [
      'a merge under way',
      (mine: string) => {
        git(mine, 'checkout', '-q', '-b', 'side');
        writeFileSync(join(mine, 'src/content/blog/side.md'), '---\ntitle: Side\n---\n');
        git(mine, 'add', '-A');
        git(mine, 'commit', '-qm', 'Side');
        git(mine, 'checkout', '-q', 'main');
        git(mine, 'merge', '-q', '--no-ff', '--no-commit', 'side');
      },
      'Git is in the middle of a merge in this repository. Finish it or abort it in a terminal, then publish.',
    ],
  ])('on %s says what to do and offers no Publish', async (_what, setup, sentence) => {
    const { mine, remote } = await sites();
    setup(mine);
    const page = await openApp(mine);
    await openNote(page, mine);
    await editLine(page, 'Line two', ' and more');
    const head = git(mine, 'rev-parse', 'HEAD');
    await page.keyboard.press('Control+Shift+S');
    await dialog(page).getByRole('alert').getByText(sentence).waitFor();
    const publish = dialog(page).getByRole('button', { name: 'Publish', exact: true });
    expect(await publish.isDisabled()).toBe(true);
    // Enter in the message field publishes nothing either.
    await dialog(page).getByRole('textbox', { name: 'Commit message' }).press('Enter');
    await new Promise((r) => setTimeout(r, 300));
    expect(await dialog(page).getAttribute('data-stage')).toBe('ready');
    expect(git(mine, 'rev-parse', 'HEAD')).toBe(head);
    expect(git(remote, 'rev-list', '--count', 'main')).toBe('1');
  });
});

// The open tabs after a pull that renames and removes notes, for a site in a subfolder of its
// repository.
const BLOG = 'site/src/content/blog';
const note = (title: string) => `---\ntitle: ${title}\n---\nThe ${title} text.\n`;
const tabPaths = (page: Page) => page.locator('.wx-tab[data-path]').evaluateAll((tabs) => tabs.map((t) => t.getAttribute('data-path')));

async function open(page: Page, path: string) {
  await row(page, path).click();
  await page.locator('.wx-tab.is-active').and(page.locator(`[data-path="${path}"]`)).waitFor();
}

describe('tabs after a pull', () => {
  it('follow a renamed note, close a removed one, and ask before writing a removed file back', async () => {
    const { mine, other } = await sites('site', Object.fromEntries(['alpha', 'gone', 'kept'].map((n) => [`src/content/blog/${n}.md`, note(n)])));
    const site = join(mine, 'site');
    const blog = join(mine, BLOG);
    const page = await openApp(site);
    for (const name of ['alpha', 'gone', 'kept']) await open(page, join(blog, `${name}.md`));

    git(other, 'mv', `${BLOG}/alpha.md`, `${BLOG}/beta.md`);
    git(other, 'rm', '-q', `${BLOG}/gone.md`);
    git(other, 'commit', '-qm', 'Rename alpha, remove gone');
    git(other, 'push', '-q', 'origin', 'main');

    await page.keyboard.press('Control+Shift+P');
    await dialog(page).getByText('Pulled 1 commit from origin/main.').waitFor();
    await dialog(page).getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => tabPaths(page)).toEqual([join(blog, 'beta.md'), join(blog, 'kept.md')]);
    expect(await page.locator('.wx-tab.is-missing').count()).toBe(0);

    // What is typed into the followed tab goes into the renamed note; the old one stays gone.
    await page.locator('.wx-tab-label', { hasText: 'alpha' }).click();
    await page.locator('.cm-line', { hasText: 'The alpha text.' }).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Edited here.');
    await page.getByRole('button', { name: 'Close alpha' }).click();
    await expect.poll(() => tabPaths(page)).toEqual([join(blog, 'kept.md')]);
    expect(readFileSync(join(blog, 'beta.md'), 'utf8')).toContain('The alpha text. Edited here.');
    expect(existsSync(join(blog, 'alpha.md'))).toBe(false);
    expect(existsSync(join(blog, 'gone.md'))).toBe(false);
    expect(git(mine, 'status', '--porcelain')).toBe(`M ${BLOG}/beta.md`);

    // A tab whose file is gone keeps its text, and closing it asks before writing it back.
    rmSync(join(blog, 'kept.md'));
    await page.locator('.wx-tab.is-missing').waitFor();
    await row(page, join(blog, 'kept.md')).waitFor({ state: 'detached' });
    await page.locator('.cm-line', { hasText: 'The kept text.' }).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Still mine.');
    await page.getByRole('button', { name: 'Close kept' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Write a removed file back?' });
    await ask.getByRole('button', { name: 'Keep it open' }).click();
    expect(await tabPaths(page)).toEqual([join(blog, 'kept.md')]);
    expect(existsSync(join(blog, 'kept.md'))).toBe(false);
    await page.getByRole('button', { name: 'Close kept' }).click();
    await ask.getByRole('button', { name: 'Write it back' }).click();
    await expect.poll(() => tabPaths(page)).toEqual([]);
    expect(readFileSync(join(blog, 'kept.md'), 'utf8')).toContain('The kept text. Still mine.');
    // The watcher leaves out the app's own writes, so the tree learns of the file from the write.
    await row(page, join(blog, 'kept.md')).waitFor({ timeout: 5000 });

    // The third answer closes it and leaves the file gone, the typing dropped.
    await open(page, join(blog, 'beta.md'));
    rmSync(join(blog, 'beta.md'));
    await page.locator('.wx-tab.is-missing').waitFor();
    await page.locator('.cm-line', { hasText: 'Edited here.' }).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Not wanted.');
    // The tab is named by the note's title while the notes index still holds it, else by its file.
    await page.locator('.wx-tab.is-missing').getByRole('button', { name: /^Close / }).click();
    expect(await ask.locator('.wx-modal-buttons button').allInnerTexts()).toEqual(['Close without saving', 'Keep it open', 'Write it back']);
    expect(await ask.getByRole('button', { name: 'Close without saving' }).getAttribute('class')).toContain('wx-btn-danger');
    await ask.getByRole('button', { name: 'Close without saving' }).click();
    await expect.poll(() => tabPaths(page)).toEqual([]);
    await new Promise((r) => setTimeout(r, 300));
    expect(existsSync(join(blog, 'beta.md'))).toBe(false);
  });
});
