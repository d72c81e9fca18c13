// A long, realistic changelog note (about 11,600 lines), the same every run: one release per
// section, newest first, with what such a file holds — headings, lists and tasks, links, inline
// code, fences, screenshots, tables, callouts, ::: boxes, HTML details, the odd diagram and
// formula, and in .mdx the site's components — plus the pictures it shows, as PNG files.

import { deflateSync } from 'node:zlib';

export type Changelog = {
  text: string;
  /// Every release heading: its line (1-based), its text and its offset.
  headings: { line: number; text: string; from: number }[];
  /// The pictures the note shows, by file name relative to the note.
  images: Record<string, Buffer>;
};

// A small fixed pseudo-random sequence, so the note reads irregularly but never changes.
function sequence(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes: Buffer) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type: string, data: Buffer) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

/// A plain RGB PNG of the given size, banded so it is not one flat colour.
export function png(width: number, height: number, rgb: [number, number, number]): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const shade = (y >> 4) & 1 ? 24 : 0;
    for (let x = 0; x < width; x++) {
      const at = y * (width * 3 + 1) + 1 + x * 3;
      rows[at] = Math.min(255, rgb[0] + shade);
      rows[at + 1] = Math.min(255, rgb[1] + shade);
      rows[at + 2] = Math.min(255, rgb[2] + shade);
    }
  }
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

const areas = ['router', 'content collections', 'image service', 'dev toolbar', 'sitemap', 'i18n routing', 'Markdown pipeline', 'CLI', 'view transitions', 'search index'];
const verbs = ['Adds', 'Fixes', 'Improves', 'Removes', 'Deprecates', 'Speeds up', 'Documents', 'Reworks'];
const people = ['alice', 'bkim', 'c-ortega', 'dnguyen', 'evanm', 'fatima-z', 'gpetrov', 'hsato'];
const options = [
  ['base', "'/'", 'Where the site is served from'],
  ['trailingSlash', "'ignore'", 'How paths end when built'],
  ['build.format', "'directory'", 'Folders or files per page'],
  ['image.service', 'sharp', 'Which service resizes pictures'],
  ['i18n.defaultLocale', "'en'", 'The locale without a prefix'],
  ['markdown.shikiConfig.theme', "'github-dark'", 'The fences’ colour theme'],
];

/// The note, with its pictures; `mdx` adds an import line and the site's components.
export function changelog(opts: { mdx?: boolean; lines?: number } = {}): Changelog {
  const target = opts.lines ?? 11_600;
  const mdx = opts.mdx ?? false;
  const rand = sequence(20_260_612);
  const pick = <T>(list: readonly T[]) => list[Math.floor(rand() * list.length)];
  const out: string[] = [];
  const headings: Changelog['headings'] = [];
  const images: Record<string, Buffer> = {
    'images/sidebar.png': png(880, 420, [60, 90, 140]),
    'images/toolbar.png': png(640, 120, [120, 70, 60]),
    'images/diff-view.png': png(300, 300, [70, 120, 80]),
  };
  out.push('---', 'title: Changelog', 'description: Every release of the site kit, newest first.', 'sidebar:', '  order: 99', '---', '');
  if (mdx) {
    out.push("import { Aside, Badge, Steps, Tabs, TabItem } from '@astrojs/starlight/components';", '');
  }
  out.push('# Changelog', '', 'All notable changes to this project are listed here. The format follows [Keep a Changelog](https://keepachangelog.com/en/1.1.0/) and the project adheres to [Semantic Versioning](https://semver.org/).', '');
  const pr = () => `[#${1000 + Math.floor(rand() * 9000)}](https://github.com/acme/site-kit/pull/${1000 + Math.floor(rand() * 9000)})`;
  const entry = () =>
    `- ${pick(verbs)} the ${pick(areas)}: \`${pick(['getCollection()', 'astro:assets', 'defineConfig', 'Astro.url', 'import.meta.env', 'render()'])}\` now ${pick(['keeps the order of entries', 'reads the **base** option', 'works with _nested_ folders', 'skips drafts in production', 'accepts a `locale` argument'])} (${pr()} by @${pick(people)}).`;
  let release = 0;
  let major = 4;
  let minor = 40;
  let patch = 3;
  while (out.length < target) {
    release++;
    const version = `${major}.${minor}.${patch}`;
    if (patch > 0) patch--;
    else if (minor > 0) (minor--, (patch = 3));
    else (major--, (minor = 40), (patch = 3));
    const day = new Date(Date.UTC(2026, 5, 1) - release * 6 * 86_400_000).toISOString().slice(0, 10);
    headings.push({ line: out.length + 1, text: `[${version}] - ${day}`, from: -1 });
    out.push(`## [${version}] - ${day}`, '');
    if (release % 3 === 1) {
      out.push('> [!note] Upgrading', `> Run \`npm install site-kit@${version}\` and restart the dev server.`, '> Nothing else changes for most sites.', '');
    }
    if (mdx && release % 4 === 2) {
      out.push('<Aside type="tip" title="Before you update">', `Read the [migration notes](/guides/upgrade/${version}/) first: the <Badge text="config" variant="note" /> changes below need a restart.`, '</Aside>', '');
    }
    out.push('### Added', '');
    const added = 3 + Math.floor(rand() * 5);
    for (let i = 0; i < added; i++) out.push(entry());
    out.push(`  - A nested point with a [link to the guide](/guides/${pick(areas).replace(/ /g, '-')}/) and \`inline code\`.`, '- [ ] Follow-up: document the edge cases', '- [x] Covered by the new tests', '');
    if (release % 2 === 0) {
      out.push(`![The ${pick(areas)} after this release](./images/${pick(['sidebar', 'toolbar', 'diff-view'])}.png)`, '');
    }
    if (release % 5 === 3) {
      out.push(`A before/after pair: ![Before](./images/diff-view.png) ![After](./images/diff-view.png)`, '');
    }
    if (release % 9 === 4) out.push('![A screenshot that was never committed](./images/missing-shot.png)', '');
    out.push('### Changed', '');
    if (release % 2 === 0) out.push('```', '$ npx site-kit check', `${release % 7} warnings`, '0 errors', '```', '');
    out.push(`1. The default of \`${pick(options)[0]}\` changed; see the table below.`, `2. ${pick(verbs)} the ${pick(areas)} so that builds take less memory.`, `3. Logs name the file that failed, e.g. \`src/content/docs/${pick(areas).replace(/ /g, '-')}.md\`.`, '');
    if (release % 2 === 1) {
      out.push('| Option | Default | What it sets |', '|---|---|---|');
      const count = 2 + Math.floor(rand() * 4);
      for (let i = 0; i < count; i++) {
        const [name, value, what] = options[(release + i) % options.length];
        out.push(`| \`${name}\` | \`${value}\` | ${what} |`);
      }
      out.push('');
    }
    out.push('```ts title="astro.config.mjs"', "import { defineConfig } from 'astro/config';", '', 'export default defineConfig({', `  site: 'https://example.com',`, `  base: '/v${major}',`, `  trailingSlash: '${pick(['always', 'never', 'ignore'])}',`, '});', '```', '');
    if (release % 4 === 0) {
      out.push(':::caution[Breaking change]', `The old \`${pick(areas).replace(/ /g, '')}.legacy\` option is gone. Move its value to \`${pick(options)[0]}\`.`, ':::', '');
    }
    if (release % 6 === 5) {
      out.push('> [!warning]- Known issue', '> Pages with more than 10,000 entries build slowly.', '> A fix is planned for the next minor release.', '');
    }
    if (mdx && release % 5 === 1) {
      out.push('<Steps>', '', '1. Update the package:', '', '   ```sh', `   npm install site-kit@${version}`, '   ```', '', '2. Run `npx astro sync`.', '', '</Steps>', '');
    }
    if (mdx && release % 7 === 3) {
      out.push('<Tabs>', '  <TabItem label="npm">`npm run build`</TabItem>', '  <TabItem label="pnpm">`pnpm build`</TabItem>', '</Tabs>', '');
    }
    if (release % 10 === 7) {
      out.push('```mermaid', 'flowchart LR', '  A[Markdown] --> B[Remark]', '  B --> C[Rehype]', '  C --> D[HTML]', '```', '');
    }
    if (release % 15 === 8) {
      out.push('The cache now grows as $O(\\log n)$ with the number of pages:', '', '$$', 'T(n) = T_0 + k \\log_2 n', '$$', '');
    }
    if (release % 3 === 2) {
      out.push('<details>', '<summary>Internal changes</summary>', '', `- Bumped \`vite\` to ${5 + (release % 3)}.${release % 10}.0`, '- Moved the test fixtures', '', '</details>', '');
    }
    out.push('### Fixed', '');
    const fixed = 2 + Math.floor(rand() * 6);
    for (let i = 0; i < fixed; i++) out.push(`- ${pick(['A crash', 'Wrong links', 'A blank page', 'Double slashes', 'Lost front matter'])} in the ${pick(areas)} when ${pick(['the base is set', 'a file name has spaces', 'two locales share a slug', 'a heading has an id', 'a page is a draft'])} (${pr()}).`);
    out.push('', `**Full diff**: [\`v${version}\`...\`main\`](https://github.com/acme/site-kit/compare/v${version}...main)`, '', '---', '');
  }
  const text = out.join('\n');
  const starts: number[] = [0];
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 10) starts.push(i + 1);
  for (const h of headings) h.from = starts[h.line - 1];
  return { text, headings, images };
}
