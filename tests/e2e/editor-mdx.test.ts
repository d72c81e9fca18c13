// MDX notes in the editor: component chips, the import strip, the component checks and the slash
// menu with the site's components, in the real editor host in Chromium.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest, openHarness } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const STARLIGHT = "'@astrojs/starlight/components'";
type Chip = { name: string; label: string; text: string; props: string[]; inline: boolean };

const chips = () =>
  page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>('.cm-content .wx-chip')].map((el) => ({
      name: el.dataset.name ?? '',
      label: el.getAttribute('aria-label') ?? '',
      text: el.querySelector('.wx-chip-name')?.textContent ?? '',
      props: [...el.querySelectorAll('.wx-chip-prop')].map((p) => p.textContent ?? ''),
      inline: el.classList.contains('wx-chip-inline'),
    })),
  ) as Promise<Chip[]>;

const lineClasses = () => h<{ line: number; text: string; cls: string }[]>(page, 'drawnLines');
const marks = () =>
  page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>('.cm-mdx-diag')].map((el) => `${el.className.replace('cm-mdx-diag ', '')} ${el.textContent}`),
  );
const doc = async () => (await info(page)).doc;

let opened = 0;

// Each open gets its own file: opening an open path again only shows it.
async function open(text: string, cursor = text.length, path = '/v/post.mdx') {
  path = path.replace(/(\.mdx?)$/, `-${++opened}$1`);
  await h(page, 'themeFamily', 'starlight');
  await h(page, 'open', path, text);
  await h(page, 'parsed');
  await h(page, 'select', [[cursor, cursor]]);
}

async function press(selector: string, options: { modifiers?: ('Alt' | 'Shift')[] } = {}) {
  const box = (await page.locator(selector).first().boundingBox())!;
  for (const m of options.modifiers ?? []) await page.keyboard.down(m);
  await page.mouse.click(box.x + 4, box.y + box.height / 2);
  for (const m of options.modifiers ?? []) await page.keyboard.up(m);
}

describe('component chips', () => {
  it('draw a block chip with three props and the rest counted, and cut long values', async () => {
    const long = 'x'.repeat(30);
    await open(`<Card title="Hello" a b c d />\n\n<Badge text="${long}" />\n\nend`);
    const [card, badge] = await chips();
    expect(card).toMatchObject({ name: 'Card', text: 'Card', props: ['title="Hello"', 'a', 'b', '+2'], inline: false });
    expect(card.label).toBe('Card component, 5 props. Click to edit, Alt-click to reveal.');
    expect(badge.props).toEqual([`text="${'x'.repeat(18)}…`]);
    expect(badge.label).toBe('Badge component, 1 prop. Click to edit, Alt-click to reveal.');
  });

  it('show a fragment as "<>" and reveal it on a click; a lower-case block is a chip without marks', async () => {
    await open('<>\n  inner\n</>\n\n<div>\n  text\n</div>\n\nend');
    expect((await chips()).map((c) => [c.text, c.label])).toEqual([
      ['<>', 'Fragment component, 0 props. Click to edit, Alt-click to reveal.'],
      ['div', 'div component, 0 props. Click to edit, Alt-click to reveal.'],
    ]);
    expect(await marks()).toEqual([]);
    await press('.wx-chip[data-name=""]');
    expect((await info(page)).cursor.pos).toBe(0);
    expect((await chips()).map((c) => c.text)).toEqual(['div']);
    expect((await h(page, 'appFlags') as { componentBuilderOpen: boolean }).componentBuilderOpen).toBe(false);
  });

  it('leave an unclosed tag raw with the degraded style and its title, and draw nothing in a fence', async () => {
    await open('<Card title="x">\ntext\n\n```mdx\n<Badge text="a" />\n```\n\nend');
    expect(await chips()).toEqual([]);
    const lines = await lineClasses();
    expect(lines[0].cls).toContain('cm-mdx-degraded');
    const title = await page.evaluate(() => document.querySelector('.cm-mdx-degraded')?.getAttribute('title'));
    expect(title).toBe('Unclosed component tag: chip disabled, shown as raw text');
    expect(lines.find((l) => l.text.includes('Badge'))?.cls).not.toContain('cm-mdx');
  });

  it('open the builder on a click, and show the raw text on Alt-click or the reveal button', async () => {
    const text = `import { Card } from ${STARLIGHT};\n\nintro\n\n<Card title="Hi">\n  body\n</Card>\n\nend`;
    await open(text);
    await press('.wx-chip .wx-chip-name');
    const edit = await h<{ from: number; to: number; enabledProps: string[] } | null>(page, 'componentEdit');
    expect(edit).toMatchObject({ from: text.indexOf('<Card'), enabledProps: ['title'] });
    expect(((await h(page, 'appFlags')) as { componentBuilderOpen: boolean }).componentBuilderOpen).toBe(true);
    await press('.wx-chip', { modifiers: ['Alt'] });
    expect(await chips()).toEqual([]);
    expect((await lineClasses()).filter((l) => l.cls.includes('cm-mdx-active')).map((l) => l.text)).toEqual(['<Card title="Hi">', '  body', '</Card>']);
    // The raw tag in its colours.
    const styled = await page.evaluate(() =>
      ['cm-mdx-tagname', 'cm-mdx-attrname', 'cm-mdx-attrvalue'].map((c) => [...document.querySelectorAll(`.${c}`)].map((e) => e.textContent).join(' ')),
    );
    expect(styled).toEqual(['Card Card', 'title', '"Hi"']);
    await h(page, 'select', [[text.length, text.length]]);
    await press('.wx-chip-reveal');
    expect((await info(page)).cursor.pos).toBe(text.indexOf('<Card'));
  });

  it('open the builder and reveal at the place a chip was moved to by typing above it', async () => {
    const text = `import { Card } from ${STARLIGHT};\n\nintro\n\n  <Card title="Hi" />\n\nend`;
    await open(text, text.indexOf('intro') + 5);
    await page.keyboard.type(' words');
    await h(page, 'painted');
    const moved = (await doc()).indexOf('<Card');
    expect(moved).toBe(text.indexOf('<Card') + 6);
    await press('.wx-chip .wx-chip-name');
    expect(await h<{ from: number } | null>(page, 'componentEdit')).toMatchObject({ from: moved });
    await h(page, 'select', [[0, 0]]);
    await press('.wx-chip-reveal');
    expect((await info(page)).cursor.pos).toBe(moved);
  });

  it('are skipped as one unit, and one with text after its closing tag stays raw', async () => {
    const text = 'before\n<Badge text="a" />\nafter <Tip /> tail\n\n<Badge text="b" /> trailing words';
    await open(text, 0);
    // Only the first Badge and the inline Tip are chips: the last line holds prose after its tag.
    expect((await chips()).map((c) => `${c.name} ${c.inline}`)).toEqual(['Badge false', 'Tip true']);
    const chip = { from: text.indexOf('<Badge'), to: text.indexOf('/>') + 2 };
    await h(page, 'select', [[3, 3]]);
    await page.keyboard.press('ArrowDown');
    let at = (await info(page)).cursor.pos;
    expect(at <= chip.from || at >= chip.to, `${at}`).toBe(true);
    // A word motion from before the inline chip stops on neither side's inside.
    const tip = text.indexOf('<Tip');
    await h(page, 'select', [[tip - 1, tip - 1]]);
    await page.keyboard.press('Control+ArrowRight');
    at = (await info(page)).cursor.pos;
    expect(at <= tip || at >= tip + '<Tip />'.length, `${at}`).toBe(true);
  });

  it('edit a tag through the host and rebuild the chip from the new text', async () => {
    const text = `<Card title="Old">\n  body\n</Card>\n\nend`;
    await open(text);
    await press('.wx-chip .wx-chip-name');
    const card = { name: 'Card', importPath: '@astrojs/starlight/components', importKind: 'named', acceptsChildren: true, props: [
      { name: 'title', type: 'string', optional: false },
      { name: 'icon', type: 'string', optional: true },
    ] };
    expect(await h(page, 'replaceEditedComponent', card, ['title', 'icon'])).toBe(true);
    expect(await doc()).toBe(`import { Card } from '@astrojs/starlight/components';\n\n<Card title="Old" icon="">\n  body\n</Card>\n\nend`);
    expect(await h(page, 'status')).toBe('Imported Card from @astrojs/starlight/components');
    // A stale edit changes nothing.
    await h(page, 'select', [[0, 0]]);
    await page.keyboard.type('x');
    expect(await h(page, 'replaceEditedComponent', card, ['title'])).toBe(false);
    expect(await h(page, 'status')).toBe('Component changed in the editor; edit discarded');
  });
});

describe('the import strip and the checks', () => {
  const eight = [
    `import { Card, CardGrid, Tabs } from ${STARLIGHT};`,
    "import A from '~/A.astro';",
    "import B from '~/B.astro';",
    "import C from '~/C.astro';",
    "import D from '~/D.astro';",
    "import E from '~/E.astro';",
    "import F from '~/F.astro';",
    'export const meta = { a: 1 };',
  ];
  const strip = () => page.evaluate(() => document.querySelector('.wx-import-strip')?.textContent ?? null);

  it('folds the leading statements, counts them and names six', async () => {
    const text = `---\ntitle: x\n---\n${eight.join('\n')}\n\n<Card title="a" />\n<A />\n<B />\n`;
    await open(text, text.length);
    expect(await strip()).toBe('⤓8 importsCard, CardGrid, Tabs, A, B, C +4');
    await open(`import { Card } from ${STARLIGHT};\n\n<Card title="a" />\n\nend`);
    expect(await strip()).toBe('⤓1 importCard');
  });

  it('leaves a later import as dimmed text and reveals the run on a press', async () => {
    const text = `import A from '~/A.astro';\n\nfirst paragraph\n\nimport B from '~/B.astro';\n\nend`;
    await open(text);
    const lines = await lineClasses();
    expect(lines.find((l) => l.text.startsWith('import B'))?.cls).toContain('cm-mdx-esm');
    await press('.wx-import-strip');
    expect(await strip()).toBeNull();
    expect((await lineClasses())[0].cls).toContain('cm-mdx-active');
  });

  it('marks unknown, missing and unused names, follows the catalogue without an edit', async () => {
    const text = `import { Tabs, TabItem, Card } from ${STARLIGHT};\n\n<Foo />\n\n<Tabs>\n  <TabItem label="a">\n    x\n  </TabItem>\n</Tabs>\n\nend`;
    await open(text);
    // Marks sit in the raw text: the imports and the Foo line are shown.
    const reveal = () => h(page, 'select', [[2, 2], [text.indexOf('<Foo'), text.indexOf('<Foo')]]);
    await reveal();
    expect((await marks()).sort()).toEqual(['cm-mdx-diag-missing Foo', 'cm-mdx-diag-unknown Foo', 'cm-mdx-diag-unused Card']);
    await h(page, 'components', [{ name: 'Foo', importPath: '~/Foo.astro', props: [], acceptsChildren: false }]);
    await reveal();
    expect((await marks()).sort()).toEqual(['cm-mdx-diag-missing Foo', 'cm-mdx-diag-unused Card']);
  });
});

describe('the slash menu', () => {
  const menu = () => h<{ rows: string[]; selected: string | null } | null>(page, 'slashMenu');
  const commands = [
    { id: 'toggle-theme', name: 'Toggle theme', hotkey: 'Ctrl+Shift+T' },
    { id: 'show-help', name: 'Show help' },
  ];

  async function start(text: string, path = '/v/post.mdx', cursor = text.length) {
    await h(page, 'commands', commands);
    await open(text, cursor, path);
  }

  it('opens at a line start or after a space, closes on 41 characters and on a second slash', async () => {
    await start('a', '/v/note.md');
    await page.keyboard.type('/');
    expect(await menu()).toBeNull();
    await page.keyboard.type(' /');
    expect((await menu())?.rows).toEqual(['Show help', 'Toggle theme | Ctrl+Shift+T']);
    await page.keyboard.type('x'.repeat(41));
    expect(await menu()).toBeNull();
    await start('', '/v/note.md');
    await page.keyboard.type('/t');
    expect(await menu()).not.toBeNull();
    await page.keyboard.type('/');
    expect(await menu()).toBeNull();
    await page.keyboard.type(' /');
    expect(await menu()).not.toBeNull();
    // Nothing in code or in the front matter (one that does not parse, so it stays text rather
    // than the properties form).
    for (const [text, at] of [['```\n\n```', 4], ['---\n- x\ntitle: x \n---\n', 17], ['a `code ` b', 8]] as const) {
      await start(text, '/v/note.md', at);
      await page.keyboard.type('/');
      expect(await menu(), text).toBeNull();
    }
  });

  it('stays closed after Escape while typing on, and reopens for a retyped slash', async () => {
    await start('text ', '/v/note.md');
    await page.keyboard.type('/s');
    await page.keyboard.press('Escape');
    await page.keyboard.type('h');
    expect(await menu()).toBeNull();
    // Typing before the dismissed slash keeps it dismissed.
    await page.evaluate(() => {
      const v = window.wxHarness.view();
      v.dispatch({ changes: { from: 0, insert: 'more ' } });
    });
    expect(await menu()).toBeNull();
    for (let i = 0; i < 3; i++) await page.keyboard.press('Backspace');
    await page.keyboard.type('/');
    expect((await menu())?.rows.length).toBeGreaterThan(0);
  });

  it('wraps with ArrowUp and inserts blocks with the caret in place', async () => {
    await start('');
    await page.keyboard.type('/');
    const all = (await menu())!;
    expect(all.rows.slice(0, 3)).toEqual(['# Components', 'Aside | @astrojs/starlight/components', 'Badge | @astrojs/starlight/components']);
    expect(all.rows).toContain('# Blocks');
    expect(all.rows).toContain('# Commands');
    await page.keyboard.press('ArrowUp');
    expect((await menu())!.selected).toBe(all.rows[all.rows.length - 1].split(' | ')[0]);
    await page.keyboard.type('table');
    await page.keyboard.press('Enter');
    expect(await doc()).toBe('| Column | Column |\n| --- | --- |\n|  |  |\n');
    expect((await info(page)).cursor.pos).toBe(2);
    await start('');
    await page.keyboard.type('/code bl');
    // Two words: commands only, and no command matches.
    expect(await menu()).toBeNull();
    for (let i = 0; i < 3; i++) await page.keyboard.press('Backspace');
    await page.keyboard.press('ArrowDown');
    expect((await menu())!.selected).toBe('Code block');
    await page.keyboard.press('Enter');
    expect(await doc()).toBe('```\n\n```');
    expect((await info(page)).cursor).toMatchObject({ line: 2, col: 0 });
  });

  it('runs a command once, records it and shows a changed hotkey', async () => {
    await h(page, 'hotkeyOverride', 'show-help', 'Alt+H');
    await start('', '/v/note.md');
    await page.keyboard.type('/show');
    expect((await menu())!.rows).toEqual(['Show help | Alt+H']);
    await page.keyboard.press('Enter');
    await expect.poll(() => page.evaluate(() => window.wxHarness.ran.slice())).toEqual(['show-help']);
    expect(await doc()).toBe('');
    expect((await h<string[]>(page, 'recentCommands'))[0]).toBe('show-help');
  });

  it('puts the import first when the slash is where it goes, else after the last import', async () => {
    await start('');
    await page.keyboard.type('/card');
    await page.keyboard.press('Enter');
    expect(await doc()).toBe(`import { Card } from '@astrojs/starlight/components';\n\n<Card title="">\n\n</Card>`);
    expect((await info(page)).cursor.pos).toBe((await doc()).indexOf('title="') + 7);
    const text = `intro\n\nimport { Tabs } from ${STARLIGHT};\nimport Hero from '~/Hero.astro';\n\nend`;
    await start(text, '/v/post.mdx', 0);
    await page.keyboard.type('/badge');
    await page.keyboard.press('Enter');
    // Merged into the braces of its module's import.
    expect(await doc()).toBe(`<Badge text="" />intro\n\nimport { Tabs, Badge } from ${STARLIGHT};\nimport Hero from '~/Hero.astro';\n\nend`);
    expect((await info(page)).cursor.pos).toBe('<Badge text="'.length);
    // A module not imported yet: a new line after the last import.
    await h(page, 'select', [[0, 0]]);
    await page.keyboard.type('/image');
    await page.keyboard.press('Enter');
    expect(await doc()).toContain(`import Hero from '~/Hero.astro';\nimport { Image } from 'astro:assets';\n\nend`);
    expect((await doc()).startsWith('<Image src="" alt="" /><Badge')).toBe(true);
    expect((await info(page)).cursor.pos).toBe('<Image src="'.length);
  });
});

describe('the slash menu in a list item or quote', () => {
  const CARD = "import { Card } from '@astrojs/starlight/components';\n\n";
  it.each([
    ['a component in a bullet item', '- ', '/card', `${CARD}- <Card title="">\n  \n  </Card>`],
    ['a component in a numbered item', '1. one\n2. ', '/card', `${CARD}1. one\n2. <Card title="">\n   \n   </Card>`],
    ['a component in a quote', '> ', '/card', `${CARD}> <Card title="">\n> \n> </Card>`],
    ['a table in a nested item', '- a\n  - ', '/table', '- a\n  - | Column | Column |\n    | --- | --- |\n    |  |  |\n    '],
  ])('%s: every line of it takes the indent', async (_name, text, keys, want) => {
    await h(page, 'commands', []);
    await open(text);
    await page.keyboard.type(keys, { delay: 20 });
    await page.locator('.wx-slash-menu .wx-slash-selected').waitFor();
    await page.keyboard.press('Enter');
    expect(await doc()).toBe(want);
  });
});

describe('the slash menu status', () => {
  it('says what it imported for three seconds, and one undo takes it all back', async () => {
    const harness = await openHarness('editor', (p) => p.clock.install());
    const p = harness.page;
    try {
      await h(p, 'themeFamily', 'starlight');
      await h(p, 'open', '/v/post.mdx', 'intro\n\n');
      await h(p, 'select', [[7, 7]]);
      await p.clock.pauseAt((await p.evaluate(() => Date.now())) + 1000);
      await p.keyboard.type('/card');
      await p.keyboard.press('Enter');
      expect(await h(p, 'status')).toBe('Imported Card from @astrojs/starlight/components');
      await p.clock.runFor(2_900);
      expect(await h(p, 'status')).toBe('Imported Card from @astrojs/starlight/components');
      await p.clock.runFor(200);
      expect(await h(p, 'status')).toBe('');
      await h(p, 'undo');
      expect((await info(p)).doc).toBe('intro\n\n/card');
    } finally {
      await harness.close();
    }
  });
});
