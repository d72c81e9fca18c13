// Typing real keys, one at a time, into the desktop window: while another program rewrites a
// heading of the note, every key lands in the editor and the question of which version to keep
// waits for a pause without taking a key or writing over the other program's text; a year typed
// into a date field of the properties panel is written once it is whole and the field is left,
// and a date typed month, day and year is the one written, in the text form the window gives
// dates since its engine's own date input turns typed digits into other dates.
import { mkdir, readFile, rename, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { copyFixture } from '../e2e/vault-page';
import { desktopPerTest, openFromTree, until, type Desktop, type WindowState } from './support/desktop';

const suite = desktopPerTest();

type Box = { x: number; y: number; width: number; height: number };

/// The screen point `dx` into the page box `b`, halfway down it.
const screenPoint = (w: WindowState, b: Box, dx: number): [number, number] => [
  w.outer!.x + w.frame!.left + Math.round(b.x + dx),
  w.outer!.y + w.frame!.top + Math.round(b.y + b.height / 2),
];

/// The page box of the editor line holding `text`.
const lineBox = (a: Desktop, text: string) =>
  a.js<Box>(`
    const line = [...document.querySelectorAll('.cm-content .cm-line')].find((el) => el.textContent.includes(${JSON.stringify(text)}));
    const r = line.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };`);

const note = '# Brewing\n\n## Where to go\n\nA paragraph about coffee.\n';
const theirs = note.replace('## Where to go', '## Where to travel');
const sentence = ' The V60 brews a clean cup every single morning.';

describe('an outside edit while typing in the desktop window', () => {
  it('keeps every key in the editor and asks once the typing paused', async () => {
    const vault = await tempDir('wexa-outside-typing-');
    suite.cleanups.push(vault.remove);
    const path = join(vault.path, 'post.md');
    await writeFile(path, note);
    const a = await suite.start({ startPage: 'harness/tabs.html', args: ['--vault', vault.path] });
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
    await until(() => a.js<boolean>(`return document.querySelector('.wx-tree-row[data-path="${path}"]') !== null`), (v) => v);
    await a.js(`document.querySelector('.wx-tree-row[data-path="${path}"]').click(); return null;`);
    await until(() => a.js<string>(`return document.querySelector('.cm-content')?.textContent ?? ''`), (t) => t.includes('coffee'));
    const line = await lineBox(a, 'coffee');
    // A real click past the end of the paragraph's line puts the caret at its end.
    const at = screenPoint(shown, line, line.width - 4);
    await a.native({ native: 'pointer-drag', from: at, to: at });

    const outside = new Promise<void>((resolve, reject) =>
      setTimeout(() => {
        writeFile(`${path}.tmp`, theirs)
          .then(() => rename(`${path}.tmp`, path))
          .then(resolve, reject);
      }, 1500),
    );
    await a.native({ native: 'type', text: sentence, gapMs: 66 });
    await outside;
    const mine = note.replace('coffee.', `coffee.${sentence}`);
    await until(() => a.js<string>(`return window.wexaTabs.doc()`), (d) => d === mine || d.length >= mine.length);
    expect(await a.js<string>(`return window.wexaTabs.doc()`)).toBe(mine);
    expect(await a.js<boolean>(`return document.activeElement?.closest('.cm-content') != null`)).toBe(true);

    await until(() => a.js<boolean>(`return document.querySelector('.wx-cf-modal') !== null`), (v) => v);
    expect(await a.js<boolean>(`return document.activeElement?.closest('.cm-content') != null`)).toBe(true);
    expect(await readFile(path, 'utf8')).toBe(theirs);

    // A key typed while it is shown still lands in the note, and nothing is written.
    await a.native({ native: 'type', text: '!', gapMs: 20 });
    await until(() => a.js<string>(`return window.wexaTabs.doc()`), (d) => d.endsWith('morning.!\n'));
    expect(await readFile(path, 'utf8')).toBe(theirs);
  });
});

const POST = '---\ntitle: First post\ndescription: Where it starts.\npubDate: 2022-07-15\n---\n\nThe first words.\n';

/// The blog site open in the window on the post, its pubDate field measured once it holds still.
async function openPostDate() {
  const site = await copyFixture('blog-site');
  suite.cleanups.push(site.remove);
  const path = join(site.path, 'src/content/blog/first-post.md');
  await writeFile(path, POST);
  // A site opened here asks nothing about its dev server.
  const config = join(site.path, '..', 'config');
  await mkdir(config, { recursive: true, mode: 0o700 });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }), { mode: 0o600 });
  const a = await suite.start({ args: ['--vault', site.path], configDir: config });
  const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
  await openFromTree(a, path, 'first words');
  await until(() => a.js<boolean>(`return ${DATE_FIELD} !== null`), (v) => v);
  // The note is open once the editor has the focus; the field is clicked once it holds still.
  await until(() => a.js<boolean>(`return document.activeElement?.closest('.cm-content') != null`), (v) => v);
  const measure = () => a.js<Box>(`const r = ${DATE_FIELD}.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`);
  let box = await measure();
  for (let next = await measure(); JSON.stringify(next) !== JSON.stringify(box); next = await measure()) box = next;
  /// The screen point of the part of the field after `before` (as this locale writes it, mm/dd/yyyy).
  const part = async (before: string) => {
    const dx = await a.js<number>(`
      const input = ${DATE_FIELD};
      const c = document.createElement('canvas').getContext('2d');
      c.font = getComputedStyle(input).font;
      return parseFloat(getComputedStyle(input).paddingLeft) + c.measureText(${JSON.stringify(before)}).width + 2;`);
    return screenPoint(shown, box, dx);
  };
  const intoNote = async () => screenPoint(shown, await lineBox(a, 'first words'), 20);
  // The window's engine can take a key before the click that came first: keys wait for the
  // field to hold the focus, as a hand's do.
  const clickField = async (at: [number, number]) => {
    await a.native({ native: 'click', at });
    await until(() => a.js<boolean>(`return document.activeElement === ${DATE_FIELD}`), (v) => v);
  };
  return { a, path, part, intoNote, clickField };
}

const DATE_FIELD = `document.querySelector('.wx-fm-field[data-field-key="pubDate"] input.wx-fm-date-text')`;

describe('the date field in the desktop window', () => {
  it('writes a year typed key by key once it is whole and the field is left', async () => {
    const { a, path, part, intoNote } = await openPostDate();
    const at = await part('07/15/20');
    await a.native({ native: 'pointer-drag', from: at, to: at });
    await until(() => a.js<boolean>(`return document.activeElement === ${DATE_FIELD}`), (v) => v);
    for (const digit of '2023') {
      await a.native({ native: 'type', text: digit, gapMs: 10 });
      await new Promise((r) => setTimeout(r, 300));
      expect(await readFile(path, 'utf8'), `after ${digit}`).toContain('\npubDate: 2022-07-15\n');
    }
    await until(() => a.js<string>(`return ${DATE_FIELD}.value`), (v) => v === '07/15/2023');
    // Leaving the field, by a click into the note, writes the date.
    const into = await intoNote();
    await a.native({ native: 'pointer-drag', from: into, to: into });
    await until(() => readFile(path, 'utf8'), (t) => t.includes('\npubDate: 2023-07-15\n'));
    expect(await readFile(path, 'utf8')).toBe(POST.replace('2022-07-15', '2023-07-15'));
  });

  it('writes the month, day and year typed from the month on, Tab goes part to part, and Escape restores', async () => {
    const { a, path, part, intoNote, clickField } = await openPostDate();
    const month = await part('');
    await clickField(month);
    // The page takes each key after the keyboard answered: every key changes what the field shows.
    const value = () => a.js<string>(`return ${DATE_FIELD}.value`);
    const seen: string[] = [];
    for (const digit of '07192024') {
      const before = seen.at(-1) ?? (await value());
      await a.native({ native: 'type', text: digit, gapMs: 10 });
      seen.push(await until(value, (v) => v !== before));
    }
    expect(seen).toEqual(['00/15/2022', '07/15/2022', '07/01/2022', '07/19/2022', '07/19/2', '07/19/20', '07/19/202', '07/19/2024']);
    expect(await readFile(path, 'utf8')).toBe(POST);
    await a.native({ native: 'snapshot', path: join(tmpdir(), 'wexa-date-typed.png') });
    const into = await intoNote();
    await a.native({ native: 'click', at: into });
    await until(() => readFile(path, 'utf8'), (t) => t.includes('\npubDate: 2024-07-19\n'));

    // Tab to the year, a year typed, Tab out.
    await clickField(month);
    await a.native({ native: 'keys', keys: ['Tab', 'Tab'] });
    await a.native({ native: 'type', text: '2025', gapMs: 20 });
    await a.native({ native: 'keys', keys: ['Tab'] });
    await until(() => readFile(path, 'utf8'), (t) => t.includes('\npubDate: 2025-07-19\n'));
    expect(await readFile(path, 'utf8')).toBe(POST.replace('2022-07-15', '2025-07-19'));

    // Escape drops what was typed.
    await clickField(month);
    await a.native({ native: 'type', text: '1231', gapMs: 20 });
    await until(value, (v) => v === '12/31/2025');
    await a.native({ native: 'keys', keys: ['Escape'] });
    await until(value, (v) => v === '07/19/2025');
    await a.native({ native: 'click', at: into });
    await new Promise((r) => setTimeout(r, 800));
    expect(await readFile(path, 'utf8')).toBe(POST.replace('2022-07-15', '2025-07-19'));
  });
});
