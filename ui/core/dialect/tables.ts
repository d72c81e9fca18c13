// What site dialect detection knows by name: the Markdown plugins and integrations it decides
// without reading, the processor switches, the code patterns that give a feature away and the
// words of a plugin's name that say what it does.

import type { DialectFeature } from './features';

const table = (rows: [DialectFeature[], string[]][]): ReadonlyMap<string, readonly DialectFeature[]> =>
  new Map(rows.flatMap(([features, names]) => names.map((n) => [n, features] as const)));

/// Package name -> the features it renders; an empty list means known to render none of them,
/// so its code is never searched.
export const knownMarkdownPlugins = table([
  [['math'], ['remark-math', 'rehype-katex', 'rehype-mathjax']],
  [['directives'], ['remark-directive', 'remark-block-containers']],
  [
    ['callouts'],
    [
      'remark-github-blockquote-alert',
      'remark-github-alerts',
      'remark-github-beta-blockquote-admonitions',
      '@r4ai/remark-callout',
      'remark-callout',
      'remark-callouts',
      'rehype-callouts',
      'remark-obsidian-callout',
    ],
  ],
  [['callouts', 'wikilinks', 'embeds', 'highlights', 'comments'], ['remark-obsidian']],
  [['wikilinks'], ['remark-wiki-link', 'remark-wiki-link-plus']],
  [['wikilinks', 'embeds'], ['@portaljs/remark-wiki-link', '@flowershow/remark-wiki-link']],
  [['highlights'], ['remark-flexible-markers', 'remark-mark-highlight', 'remark-highlight-mark']],
  [['mermaid'], ['rehype-mermaid', 'rehype-mermaidjs', 'remark-mermaidjs', 'astro-mermaid']],
  [['headingIds'], ['remark-heading-id', 'remark-custom-heading-id']],
  [
    [],
    [
      'rehype-highlight',
      'rehype-highlight-code-lines',
      'rehype-prism',
      'rehype-prism-plus',
      'remark-prism',
      'rehype-pretty-code',
      '@shikijs/rehype',
      'rehype-shiki',
      'remark-shiki',
      'rehype-starry-night',
      'rehype-expressive-code',
      'remark-comment',
      '@astrojs/markdown-satteri',
      '@astrojs/markdown-remark',
    ],
  ],
]);

/// Integration package -> the features it renders and the label the evidence shows.
export const knownIntegrations: ReadonlyMap<string, { features: readonly DialectFeature[]; label: string }> = new Map([
  ['@astrojs/starlight', { features: ['directives'], label: 'Starlight asides' }],
  ['astro-mermaid', { features: ['mermaid'], label: 'astro-mermaid' }],
]);

/// The Sätteri processor's switches that are features (its `directive` switch is read but
/// shows nothing by itself).
export const satteriFeatures: Readonly<Record<string, DialectFeature>> = {
  math: 'math',
  wikilinks: 'wikilinks',
  headingAttributes: 'headingIds',
};

const Q = `["'\`]`;

/// Tested against a module's text with its comments blanked (string contents stay, so quotes
/// find string literals and regular-expression sources).
export const codeFeaturePatterns: readonly [DialectFeature, RegExp][] = [
  ['comments', /%%/],
  ['highlights', new RegExp(`[/|(]==|${Q}==${Q}|tagName\\s*:\\s*${Q}mark${Q}|${Q}mark${Q}\\s*[,)]`)],
  ['callouts', new RegExp(`\\\\\\[\\\\?!|${Q}\\[!`)],
  ['wikilinks', new RegExp(`\\\\\\[\\\\\\[|${Q}\\[\\[`)],
  ['embeds', new RegExp(`!\\\\\\[\\\\\\[|${Q}!\\[\\[`)],
  ['imageGrids', new RegExp(`${Q}image-grid`)],
  ['math', /inlineMath|displayMath|katex|mathjax/i],
  ['directives', /containerDirective|leafDirective|textDirective/],
  ['mermaid', /mermaid/i],
  ['headingIds', /\\\{#|\bheadingIds?\b/],
];

/// The words of a plugin identifier or package name: a trailing extension dropped, camelCase
/// split, cut at every run of other characters than ASCII letters and digits, lower-cased.
export function nameWords(name: string): string[] {
  return name
    .replace(/\.[A-Za-z]+$/, '')
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .split(/[^A-Za-z0-9]+/)
    .map((w) => w.toLowerCase())
    .filter((w) => w !== '');
}

const any = (words: Set<string>, list: string[]) => list.some((w) => words.has(w));

const nameFeatureRules: readonly [DialectFeature, (w: Set<string>) => boolean][] = [
  ['callouts', (w) => any(w, ['callout', 'callouts', 'alert', 'alerts'])],
  [
    'highlights',
    (w) =>
      any(w, ['mark', 'marks', 'marker', 'markers']) ||
      (any(w, ['highlight', 'highlights']) && !any(w, ['code', 'syntax', 'line', 'lines', 'shiki', 'prism', 'hljs', 'starry'])),
  ],
  ['wikilinks', (w) => any(w, ['wiki', 'wikilink', 'wikilinks', 'internallink', 'internallinks']) || (w.has('internal') && w.has('links'))],
  ['embeds', (w) => any(w, ['embed', 'embeds', 'embedded'])],
  [
    'imageGrids',
    (w) => (any(w, ['image', 'images']) && any(w, ['grid', 'grids', 'gallery', 'galleries'])) || any(w, ['imagegrid', 'imagegrids']),
  ],
  ['math', (w) => any(w, ['math', 'katex', 'mathjax'])],
  ['directives', (w) => any(w, ['directive', 'directives', 'admonition', 'admonitions', 'aside', 'asides'])],
  ['mermaid', (w) => w.has('mermaid')],
  ['headingIds', (w) => w.has('heading') && any(w, ['id', 'ids', 'attribute', 'attributes'])],
];

/// The features a plugin's name says it renders.
export function featuresFromName(name: string): DialectFeature[] {
  const words = new Set(nameWords(name));
  return nameFeatureRules.filter(([, test]) => test(words)).map(([f]) => f);
}

/// Whether a package name's words allow its code to count for `comments`.
export const commentsByName = (name: string) => any(new Set(nameWords(name)), ['comment', 'comments', 'obsidian', 'ofm']);
