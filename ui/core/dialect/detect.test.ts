import { describe, expect, it } from 'vitest';
import { detectSiteDialect, readAstroMarkdownConfig, type DialectInputs } from './detect';
import { featuresFromName, nameWords } from './tables';
import type { DialectFeature } from './features';

const ROOT = '/site';

/// A site as an in-memory file table; every read is logged.
function site(files: Record<string, string>, configName = 'astro.config.mjs') {
  const reads: string[] = [];
  const table = new Map(Object.entries(files).map(([p, t]) => [`${ROOT}/${p}`, t]));
  const inputs: DialectInputs = {
    configSource: files[configName] ?? '',
    configPath: `${ROOT}/${configName}`,
    projectRoot: ROOT,
    packageJson: files['package.json'] ?? null,
    read: async (path) => {
      reads.push(path);
      return table.get(path) ?? null;
    },
    stylesheets: Object.keys(files)
      .filter((p) => p.endsWith('.css'))
      .map((p) => `${ROOT}/${p}`),
  };
  return { inputs, reads };
}

const pkg = (deps: Record<string, string>) => JSON.stringify({ dependencies: deps });
const config = (markdown: string, head = '', integrations = '') =>
  `${head}\nimport { defineConfig } from 'astro/config';\nexport default defineConfig({\n  integrations: [${integrations}],\n  markdown: {${markdown}},\n});\n`;

async function detect(files: Record<string, string>) {
  const { inputs, reads } = site(files);
  return { dialect: await detectSiteDialect(inputs), reads };
}

const rendering = (d: Awaited<ReturnType<typeof detectSiteDialect>>) =>
  Object.entries(d.features)
    .filter(([, f]) => f.renders)
    .map(([name, f]) => `${name}: ${f.via.join(' + ')}`);

describe('site dialect detection', () => {
  it('answers unknown for an empty configuration, and follows the astro version', async () => {
    const empty = await detectSiteDialect(site({ 'astro.config.mjs': '', 'package.json': pkg({ astro: '^5.2.0' }) }).inputs);
    expect(empty.processor).toBe('unknown');
    expect(empty.astroMajor).toBe(5);
    expect(Object.values(empty.features).every((f) => f.renders === null && f.via.length === 0)).toBe(true);
    const cases: [Record<string, string>, string][] = [
      [{ astro: '^5.2' }, 'unified'],
      [{ astro: '^7.0.1' }, 'satteri'],
      [{}, 'satteri'],
    ];
    for (const [deps, want] of cases) {
      const { dialect } = await detect({ 'astro.config.mjs': config(''), 'package.json': pkg(deps) });
      expect(dialect.processor, JSON.stringify(deps)).toBe(want);
    }
  });

  it('takes known packages by name, in order, and never reads them', async () => {
    const { dialect, reads } = await detect({
      'astro.config.mjs': config(
        'remarkPlugins: [remarkMath], rehypePlugins: [[rehypeKatex, { strict: false }]]',
        "import remarkMath from 'remark-math';\nimport rehypeKatex from 'rehype-katex';",
      ),
    });
    expect(dialect.features.math).toEqual({ renders: true, via: ['remark-math', 'rehype-katex'] });
    expect(rendering(dialect)).toEqual(['math: remark-math + rehype-katex']);
    expect(reads.filter((r) => r.includes('node_modules'))).toEqual([]);
  });

  it('follows plugin lists kept in a const and in an imported local file', async () => {
    const inConst = await detect({
      'astro.config.mjs':
        "import remarkMath from 'remark-math';\nconst plugins = [remarkMath];\n" + config('remarkPlugins: plugins'),
    });
    expect(inConst.dialect.features.math.via).toEqual(['remark-math']);
    const imported = await detect({
      'astro.config.mjs': "import { remarkPlugins } from './plugins.mjs';\n" + config('remarkPlugins'),
      'plugins.mjs': "import wiki from 'remark-wiki-link';\nexport const remarkPlugins = [wiki];\n",
    });
    expect(imported.dialect.features.wikilinks.via).toEqual(['remark-wiki-link']);
  });

  it('lets a local plugin importing a known package win over weaker evidence', async () => {
    const { dialect } = await detect({
      'astro.config.mjs': "import wikiLinks from './src/plugins/wiki.mjs';\n" + config('remarkPlugins: [wikiLinks]'),
      'src/plugins/wiki.mjs': "import wiki from 'remark-wiki-link';\nexport default wiki;\n",
    });
    expect(dialect.features.wikilinks).toEqual({ renders: true, via: ['remark-wiki-link, imported by src/plugins/wiki.mjs'] });
  });

  it('reads unknown packages: by name when the code shows nothing, never mermaid from code', async () => {
    const { dialect } = await detect({
      'astro.config.mjs': config(
        'remarkPlugins: [fancy, diagrams]',
        "import fancy from 'remark-fancy-callouts';\nimport diagrams from 'remark-pictures';",
      ),
      'node_modules/remark-fancy-callouts/package.json': JSON.stringify({ main: 'lib/index.js' }),
      'node_modules/remark-fancy-callouts/lib/index.js': 'export default function () { return 1 }\n',
      'node_modules/remark-pictures/package.json': JSON.stringify({ exports: { '.': { import: './index.mjs' } } }),
      'node_modules/remark-pictures/index.mjs': "// draws Mermaid\nexport default (t) => t.lang === 'mermaid';\n",
    });
    expect(dialect.features.callouts.via).toEqual(['remark-fancy-callouts']);
    expect(dialect.features.mermaid.renders).toBe(false);
  });

  it('knows Starlight, the dropped directives of the newer processor, and the renderer packages', async () => {
    const starlight = await detect({
      'astro.config.mjs': config('', "import starlight from '@astrojs/starlight';", 'starlight({ title: "x" })'),
    });
    expect(starlight.dialect.features.directives.via).toEqual(['Starlight asides']);
    const dropped = await detect({ 'astro.config.mjs': config('features: { directive: true, math: true }') });
    expect(dropped.dialect.features.directives).toEqual({ renders: false, via: [], note: 'dropped' });
    expect(dropped.dialect.features.math.via).toEqual(['Sätteri feature math']);
    const renderer = await detect({ 'astro.config.mjs': config(''), 'package.json': pkg({ pele: '1', '@mermanjs/web': '1' }) });
    expect(renderer.dialect.mermaidRenderer).toBe('merman');
  });

  it('scans at most 30 modules, skips unreadable files and reads the grid stylesheets', async () => {
    const files: Record<string, string> = {
      'astro.config.mjs': "import grid from './src/grid.mjs';\n" + config('remarkPlugins: [grid]'),
      'src/grid.mjs': Array.from({ length: 40 }, (_, i) => `import './m${i}.mjs';`).join('\n') + "\nconst c = 'image-grid';\n",
      'src/styles/a.css': '.image-grid { display: grid; }',
    };
    for (let i = 0; i < 40; i++) if (i !== 3) files[`src/m${i}.mjs`] = '';
    const { dialect, reads } = await detect(files);
    const scanned = new Set(reads.filter((r) => /\/m\d+\.mjs$/.test(r)));
    // m3 is unreadable and skipped: 29 more modules after the plugin file make 30.
    expect(scanned.size).toBe(30);
    expect(dialect.features.imageGrids.via).toEqual(['grid in src/grid.mjs']);
    expect(dialect.imageGrid).not.toBeNull();
  });
});

describe('reading the configuration', () => {
  it('finds integrations, plugin lists and switches', () => {
    const c = readAstroMarkdownConfig(
      config(
        "remarkPlugins, rehypePlugins: extra, processor: unified(), features: { wikilinks: true, x: false }",
        "import mdx from '@astrojs/mdx';\nimport local from './int.mjs';\nimport { unified } from 'x';",
        'mdx({ remarkPlugins: [mine] }), local()',
      ) + '\nfunction mine() {}\n',
    );
    expect(c.integrations).toEqual(['@astrojs/mdx']);
    expect(c.localIntegrations).toEqual(['./int.mjs']);
    expect(c.pluginLists).toEqual(['remarkPlugins', 'extra']);
    expect(c.plugins).toEqual([{ name: 'mine', specifier: null }]);
    expect(c.processor).toBe('unified');
    expect(c.features).toEqual(['wikilinks']);
  });
});

it('splits names into words and reads features from them', () => {
  expect(nameWords('remark-fancy-blockquote-alert')).toEqual(['remark', 'fancy', 'blockquote', 'alert']);
  expect(nameWords('@scope/remark-callout')).toEqual(['scope', 'remark', 'callout']);
  expect(nameWords('myCallouts.mjs')).toEqual(['my', 'callouts']);
  const cases: [string, DialectFeature[]][] = [
    ['rehype-highlight-code', []],
    ['remarkMarkHighlight', ['highlights']],
    ['remark-internal-links', ['wikilinks']],
    ['imageGallery', ['imageGrids']],
    ['remark-heading-ids', ['headingIds']],
  ];
  for (const [name, want] of cases) expect(featuresFromName(name), name).toEqual(want);
});
