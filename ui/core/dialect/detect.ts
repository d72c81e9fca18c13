// Site dialect detection: which of the editor's Markdown features the user's site renders, read
// from its Astro configuration, package.json, plugin and integration files and installed
// packages' entry files as plain text. Nothing is ever run; unreadable files and imports that
// resolve nowhere are skipped.

import { bracketBody, blankComments, codePositions, declarationValueAt, objectEntry, topLevelItems } from '../text/config-scan';
import { dialectFeatures, type DialectFeature, type FeatureSupport, type SiteDialect } from './features';
import { readImageGridRules } from './image-grid-rules';
import {
  codeFeaturePatterns,
  commentsByName,
  featuresFromName,
  knownIntegrations,
  knownMarkdownPlugins,
  satteriFeatures,
} from './tables';

/// Path -> text, or null when the file cannot be read.
export type TextReader = (path: string) => Promise<string | null>;

export type DialectInputs = {
  configSource: string;
  configPath: string;
  projectRoot: string;
  packageJson: string | null;
  read: TextReader;
  stylesheets?: string[];
};

export type ConfiguredPlugin = { name: string; specifier: string | null; from?: string };

export type AstroMarkdownConfig = {
  processor: 'default' | 'satteri' | 'unified';
  plugins: ConfiguredPlugin[];
  features: string[];
  integrations: string[];
  localIntegrations: string[];
  pluginLists: string[];
};

/// Each module scan visits at most this many modules.
export const MAX_SCANNED_MODULES = 30;
const MAX_STYLESHEETS = 40;

const IDENT_RE = /[A-Za-z_$][\w$]*/g;
const isIdent = (s: string) => /^[A-Za-z_$][\w$]*$/.test(s);
const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/// The text with every character outside code (strings, comments, regular expressions) made a
/// space, line breaks kept, so offsets match the source.
export function codeOnlyView(text: string): string {
  const code = codePositions(text);
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    out += code[i] || c === '\n' || c === '\r' ? c : ' ';
  }
  return out;
}

/// Imported name -> the specifier it comes from.
export function importMapOf(text: string): Map<string, string> {
  const code = codePositions(text);
  const blanked = blankComments(text);
  const map = new Map<string, string>();
  const re = /(?<![\w$])import\s+([^;'"`]+?)\s*(?<![\w$])from\s*(['"])([^'"\n]+)\2/g;
  for (const m of blanked.matchAll(re)) {
    if (!code[m.index]) continue;
    let clause = m[1].replace(/^type\s+/, '');
    const spec = m[3];
    const braces = /\{([^}]*)\}/.exec(clause);
    if (braces) {
      for (let part of braces[1].split(',')) {
        part = part.trim().replace(/^type\s+/, '');
        const alias = /^([\w$]+)\s+as\s+([\w$]+)$/.exec(part);
        const name = alias ? alias[2] : part;
        if (isIdent(name)) map.set(name, spec);
      }
      clause = clause.replace(/\{[^}]*\}/, '');
    }
    const rest = clause.replace(/,/g, ' ').trim();
    const star = /^\*\s*as\s+([\w$]+)$/.exec(rest);
    if (star) map.set(star[1], spec);
    else if (isIdent(rest)) map.set(rest, spec);
  }
  return map;
}

/// The specifiers of every import statement and every `export … from`, in order, once each.
export function moduleSpecifiersOf(text: string): string[] {
  const code = codePositions(text);
  const blanked = blankComments(text);
  const found: { at: number; spec: string }[] = [];
  const imports = /(?<![\w$.])import\s*(?:[^;'"`()]*?(?<![\w$])from\s*)?(['"])([^'"\n]+)\1/g;
  const exports = /(?<![\w$.])export\s[^;'"`]*?(?<![\w$])from\s*(['"])([^'"\n]+)\1/g;
  for (const re of [imports, exports])
    for (const m of blanked.matchAll(re)) if (code[m.index]) found.push({ at: m.index, spec: m[2] });
  found.sort((a, b) => a.at - b.at);
  return [...new Set(found.map((f) => f.spec))];
}

export function packageNameOf(specifier: string): string {
  const parts = specifier.split('/');
  return specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0];
}

export const isLocalSpecifier = (s: string) => /^(?:\.|\/|@\/|~\/|#\/)/.test(s);

/// A relative path applied to a folder segment by segment.
export function joinSegments(base: string, rel: string): string {
  const absolute = base.startsWith('/');
  const out = base.split('/').filter((s) => s !== '');
  for (const seg of rel.replace(/\\/g, '/').split('/')) {
    if (seg === '' || seg === '.') continue;
    if (seg === '..') out.pop();
    else out.push(seg);
  }
  return (absolute ? '/' : '') + out.join('/');
}

const dirOf = (path: string) => path.slice(0, Math.max(0, path.lastIndexOf('/')));

/// The path below the root (segment boundary, exact bytes), else the path as given.
function shownPath(path: string, root: string): string {
  return root !== '' && path.startsWith(root + '/') ? path.slice(root.length + 1) : path;
}

export type Module = { path: string; text: string };

async function firstReadable(candidates: string[], read: TextReader): Promise<Module | null> {
  for (const path of new Set(candidates)) {
    const text = await read(path);
    if (text !== null) return { path, text };
  }
  return null;
}

export function resolveLocalModule(fromDir: string, specifier: string, projectRoot: string, read: TextReader): Promise<Module | null> {
  let base: string;
  if (/^[@~#]\//.test(specifier)) base = joinSegments(projectRoot + '/src', specifier.slice(2));
  else if (specifier.startsWith('/')) base = joinSegments(projectRoot, specifier);
  else base = joinSegments(fromDir, specifier);
  const candidates = /\.[mc]?[jt]sx?$/.test(base)
    ? [base, base.replace(/\.js$/, '.ts'), base.replace(/\.mjs$/, '.mts')]
    : ['.ts', '.mts', '.js', '.mjs', '/index.ts', '/index.js'].map((s) => base + s);
  return firstReadable(candidates, read);
}

function exportsEntry(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) {
    for (const v of value) {
      const e = exportsEntry(v);
      if (e !== null) return e;
    }
    return null;
  }
  if (value && typeof value === 'object') {
    const o = value as Record<string, unknown>;
    if ('.' in o) return exportsEntry(o['.']);
    for (const key of ['import', 'module', 'default', 'node', 'require']) {
      const e = key in o ? exportsEntry(o[key]) : null;
      if (e !== null) return e;
    }
  }
  return null;
}

export async function resolvePackageEntry(name: string, projectRoot: string, read: TextReader): Promise<Module | null> {
  const dir = `${projectRoot}/node_modules/${name}`;
  const text = await read(`${dir}/package.json`);
  if (text === null) return null;
  let pkg: Record<string, unknown>;
  try {
    pkg = JSON.parse(text);
  } catch {
    return null;
  }
  if (!pkg || typeof pkg !== 'object') return null;
  const entry =
    exportsEntry(pkg.exports) ??
    (typeof pkg.module === 'string' ? pkg.module : null) ??
    (typeof pkg.main === 'string' ? pkg.main : null) ??
    'index.js';
  const path = joinSegments(dir, entry);
  return firstReadable([path, path + '.js', path + '/index.js'], read);
}

/// Feature -> the first evidence found for it, in the order found.
export async function scanModuleFeatures(
  path: string,
  text: string,
  projectRoot: string,
  read: TextReader,
  depth: number,
  visited: Set<string>,
): Promise<Map<DialectFeature, string>> {
  const found = new Map<DialectFeature, string>();
  if (visited.has(path)) return found;
  visited.add(path);
  const shown = shownPath(path, projectRoot);
  const blanked = blankComments(text);
  for (const [feature, re] of codeFeaturePatterns) if (re.test(blanked)) found.set(feature, shown);
  for (const spec of moduleSpecifiersOf(text)) {
    if (!isLocalSpecifier(spec)) {
      const pkg = packageNameOf(spec);
      for (const f of knownMarkdownPlugins.get(pkg) ?? []) if (!found.has(f)) found.set(f, `${pkg}, imported by ${shown}`);
      continue;
    }
    if (depth === 0 || visited.size >= MAX_SCANNED_MODULES) continue;
    const mod = await resolveLocalModule(dirOf(path), spec, projectRoot, read);
    if (!mod) continue;
    const inner = await scanModuleFeatures(mod.path, mod.text, projectRoot, read, depth - 1, visited);
    for (const [f, via] of inner) if (!found.has(f)) found.set(f, via);
  }
  return found;
}

// ---------------------------------------------------------------------------------------------
// The configuration

function declaredIn(codeView: string, name: string): boolean {
  return new RegExp(`(?<![\\w$])(?:function\\s*\\*?\\s*|(?:const|let|var)\\s+)${escapeRe(name)}(?![\\w$])`).test(codeView);
}

/// The plugins named in the top-level items of a plugin array's text: identifiers imported or
/// declared in the file (option keys are neither, so they drop out).
function pluginsOfArray(
  arrayText: string,
  imports: Map<string, string>,
  fileCode: string,
  from: string | undefined,
  into: ConfiguredPlugin[],
) {
  for (const item of topLevelItems(arrayText)) {
    for (const m of codeOnlyView(item).matchAll(IDENT_RE)) {
      const name = m[0];
      if (into.some((p) => p.name === name)) continue;
      const specifier = imports.get(name);
      if (specifier !== undefined) into.push({ name, specifier, ...(from !== undefined ? { from } : {}) });
      else if (declaredIn(fileCode, name)) into.push({ name, specifier: null, ...(from !== undefined ? { from } : {}) });
    }
  }
}

const PLUGIN_KEYS = ['remarkPlugins', 'rehypePlugins', 'mdastPlugins', 'hastPlugins'];

export function readAstroMarkdownConfig(source: string): AstroMarkdownConfig {
  const imports = importMapOf(source);
  const code = codeOnlyView(source);
  let configBody: string | null = null;
  const define = /(?<![\w$])defineConfig\s*\(\s*\{/.exec(code);
  const exported = define ? null : /(?<![\w$])export\s+default\s*\{/.exec(code);
  const hit = define ?? exported;
  if (hit) configBody = bracketBody(source, hit.index + hit[0].length - 1);

  const lookup = (key: string, bracket: '[' | '{'): string | null => {
    if (configBody !== null) {
      for (const item of topLevelItems(configBody)) {
        const entry = objectEntry(item);
        if (!entry || entry.key !== key) continue;
        if (entry.value.startsWith(bracket)) return bracketBody(entry.value, 0);
        if (isIdent(entry.value)) {
          const at = declarationValueAt(source, entry.value);
          return at >= 0 && source[at] === bracket ? bracketBody(source, at) : null;
        }
        return null;
      }
      return null;
    }
    const m = new RegExp(`(?<![\\w$])${key}\\s*:\\s*\\${bracket}`).exec(code);
    return m ? bracketBody(source, m.index + m[0].length - 1) : null;
  };

  const integrations: string[] = [];
  const localIntegrations: string[] = [];
  const integrationsText = lookup('integrations', '[') ?? '';
  const integrationsCode = codeOnlyView(integrationsText);
  for (const m of integrationsCode.matchAll(IDENT_RE)) {
    const spec = imports.get(m[0]);
    if (spec === undefined) continue;
    const list = isLocalSpecifier(spec) ? localIntegrations : integrations;
    const value = isLocalSpecifier(spec) ? spec : packageNameOf(spec);
    if (!list.includes(value)) list.push(value);
  }

  const markdown = lookup('markdown', '{');
  const blocks: string[] = markdown !== null ? [markdown] : [];
  for (const m of integrationsCode.matchAll(/(?<![\w$])mdx\s*\(/g)) blocks.push(bracketBody(integrationsText, m.index + m[0].length - 1));

  let processor: AstroMarkdownConfig['processor'] = 'default';
  if (markdown !== null) {
    const p = /(?<![\w$])processor\s*:\s*([A-Za-z_$][\w$]*)\s*\(/.exec(codeOnlyView(markdown));
    if (p) {
      const spec = imports.get(p[1]) ?? '';
      if (/satteri/i.test(p[1]) || /satteri/i.test(spec)) processor = 'satteri';
      else if (/unified|remark/i.test(p[1]) || /markdown-remark/i.test(spec)) processor = 'unified';
    }
  }

  const plugins: ConfiguredPlugin[] = [];
  const pluginLists: string[] = [];
  for (const block of blocks) {
    const blockCode = codeOnlyView(block);
    for (const key of PLUGIN_KEYS) {
      const bare = new RegExp(`(?<![\\w$])${key}(?:[ \\t]*:[ \\t]*([A-Za-z_$][\\w$]*))?[ \\t]*(?=[,}\\r\\n]|$)`, 'g');
      for (const m of blockCode.matchAll(bare)) {
        const name = m[1] ?? key;
        if (!pluginLists.includes(name)) pluginLists.push(name);
      }
      for (const m of blockCode.matchAll(new RegExp(`(?<![\\w$])${key}\\s*:\\s*\\[`, 'g')))
        pluginsOfArray(bracketBody(block, m.index + m[0].length - 1), imports, code, undefined, plugins);
    }
  }

  const features: string[] = [];
  if (markdown !== null) {
    const mdCode = codeOnlyView(markdown);
    for (const m of mdCode.matchAll(/(?<![\w$])features\s*:\s*\{/g))
      for (const item of topLevelItems(bracketBody(markdown, m.index + m[0].length - 1))) {
        const t = /^([A-Za-z_$][\w$]*)\s*:\s*true$/.exec(item);
        if (t && !features.includes(t[1])) features.push(t[1]);
      }
  }
  return { processor, plugins, features, integrations, localIntegrations, pluginLists };
}

// ---------------------------------------------------------------------------------------------
// Detection

function dependencies(json: unknown): Record<string, unknown> {
  if (!json || typeof json !== 'object') return {};
  const o = json as Record<string, unknown>;
  const obj = (v: unknown) => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
  return { ...obj(o.devDependencies), ...obj(o.dependencies) };
}

function parsePackage(text: string | null): { ok: boolean; json: unknown } {
  if (text === null) return { ok: false, json: null };
  try {
    return { ok: true, json: JSON.parse(text) };
  } catch {
    return { ok: false, json: null };
  }
}

function astroMajorOf(pkg: unknown): number | null {
  const o = (pkg && typeof pkg === 'object' ? pkg : {}) as Record<string, Record<string, unknown> | undefined>;
  const version = o.dependencies?.astro ?? o.devDependencies?.astro;
  if (typeof version !== 'string') return null;
  const m = /\d+/.exec(version);
  return m ? Number(m[0]) : null;
}

function rendererOf(ok: boolean, pkg: unknown): SiteDialect['mermaidRenderer'] {
  if (!ok) return 'mermaid';
  const deps = dependencies(pkg);
  if ('@mermanjs/web' in deps) return 'merman';
  if ('pele' in deps) return 'pele';
  return 'mermaid';
}

const emptyFeatures = (renders: boolean | null) =>
  Object.fromEntries(dialectFeatures.map((f) => [f, { renders, via: [] as string[] } satisfies FeatureSupport])) as unknown as Record<DialectFeature, FeatureSupport>;

const mermaidInMarkup = (text: string) => /lang\s*===?\s*["'`]mermaid["'`]/.test(text) || /class=\\?["'`]mermaid/.test(text);

const ASTRO_OWN = /^(?:astro$|astro\/|astro:|@astrojs\/|node:)/;

export async function detectSiteDialect(inputs: DialectInputs): Promise<SiteDialect> {
  const { ok, json: pkg } = parsePackage(inputs.packageJson);
  const astroMajor = ok ? astroMajorOf(pkg) : null;
  const mermaidRenderer = inputs.packageJson === null ? 'mermaid' : rendererOf(ok, pkg);
  if (inputs.configSource === '')
    return { processor: 'unknown', astroMajor, mermaidRenderer, features: emptyFeatures(null), imageGrid: null };

  const root = inputs.projectRoot.replace(/\\/g, '/').replace(/\/+$/, '');
  const read = inputs.read;
  const configPath = inputs.configPath.replace(/\\/g, '/');
  const configDir = dirOf(configPath);
  const configName = configPath.slice(configPath.lastIndexOf('/') + 1);
  const config = readAstroMarkdownConfig(inputs.configSource);
  const processor =
    config.processor !== 'default' ? config.processor : astroMajor !== null && astroMajor < 7 ? 'unified' : 'satteri';

  const evidence = new Map<DialectFeature, { via: string; rank: number }[]>();
  const record = (f: DialectFeature, via: string, rank: number) => {
    const list = evidence.get(f) ?? [];
    if (!list.some((e) => e.via === via)) list.push({ via, rank });
    evidence.set(f, list);
  };

  if (processor === 'satteri')
    for (const name of config.features) {
      const f = satteriFeatures[name];
      if (f) record(f, `Sätteri feature ${name}`, 0);
    }
  for (const name of config.integrations) {
    const known = knownIntegrations.get(name);
    for (const f of known?.features ?? []) record(f, known!.label, 0);
  }

  for (const spec of config.localIntegrations) {
    const mod = await resolveLocalModule(configDir, spec, root, read);
    if (!mod) continue;
    const shown = shownPath(mod.path, root);
    const found = await scanModuleFeatures(mod.path, mod.text, root, read, 2, new Set());
    for (const [f, via] of found) {
      if (f === 'mermaid' && !mermaidInMarkup(mod.text)) continue;
      if (f === 'comments' && !/comment|obsidian/i.test(mod.path)) continue;
      record(f, via === shown ? `the integration in ${shown}` : via, 2);
    }
    for (const s of moduleSpecifiersOf(mod.text)) {
      if (isLocalSpecifier(s) || ASTRO_OWN.test(s)) continue;
      const name = packageNameOf(s);
      if (knownMarkdownPlugins.has(name)) continue; // decided by name when the file was scanned
      const entry = await resolvePackageEntry(name, root, read);
      if (!entry) continue;
      for (const [f] of await scanModuleFeatures(entry.path, entry.text, root, read, 3, new Set())) {
        if (f === 'mermaid' && !mermaidInMarkup(entry.text)) continue;
        if (f === 'comments' && !commentsByName(name)) continue;
        record(f, `${name}, through ${shown}`, 2);
      }
    }
  }

  const plugins = [...config.plugins];
  const configImports = importMapOf(inputs.configSource);
  for (const list of config.pluginLists) {
    const spec = configImports.get(list);
    let file: Module | null;
    if (spec === undefined) file = { path: configPath, text: inputs.configSource };
    else if (isLocalSpecifier(spec)) file = await resolveLocalModule(configDir, spec, root, read);
    else continue;
    if (!file) continue;
    const at = declarationValueAt(file.text, list);
    if (at < 0 || file.text[at] !== '[') continue;
    pluginsOfArray(bracketBody(file.text, at), importMapOf(file.text), codeOnlyView(file.text), dirOf(file.path), plugins);
  }

  // Each plugin's evidence is found on its own (fresh visited sets), so the plugins are read
  // at once; the evidence is then recorded in list order.
  type Found = { records: [DialectFeature, string, number][]; sized: boolean };
  const evidenceOf = async (plugin: ConfiguredPlugin): Promise<Found> => {
    const records: [DialectFeature, string, number][] = [];
    const fromName = featuresFromName(plugin.name);
    if (plugin.specifier === null) {
      for (const f of fromName) records.push([f, `${plugin.name} in ${configName}`, 1]);
      return { records, sized: false };
    }
    if (isLocalSpecifier(plugin.specifier)) {
      const mod = await resolveLocalModule(plugin.from ?? configDir, plugin.specifier, root, read);
      const shown = mod ? shownPath(mod.path, root) : plugin.specifier;
      const found = mod ? await scanModuleFeatures(mod.path, mod.text, root, read, 2, new Set()) : new Map<DialectFeature, string>();
      for (const [f, via] of found) {
        if (via.includes(', imported by ')) records.push([f, via, 0]);
        else if (fromName.includes(f)) records.push([f, `${plugin.name} in ${shown}`, 1]);
        else records.push([f, via === shown ? `${plugin.name} in ${shown}` : via, 2]);
      }
      if (found.size === 0) for (const f of fromName) records.push([f, `${plugin.name} in ${shown}`, 1]);
      return { records, sized: found.has('imageGrids') && mod!.text.includes('obsidian-sized') };
    }
    const name = packageNameOf(plugin.specifier);
    const known = knownMarkdownPlugins.get(name);
    if (known) {
      for (const f of known) records.push([f, name, 0]);
      return { records, sized: false };
    }
    const byName = featuresFromName(name);
    const entry = await resolvePackageEntry(name, root, read);
    const kept = entry
      ? [...(await scanModuleFeatures(entry.path, entry.text, root, read, 3, new Set())).keys()].filter(
          (f) => f !== 'mermaid' && (f !== 'comments' || commentsByName(name)),
        )
      : [];
    for (const f of kept) records.push(byName.includes(f) ? [f, name, 1] : [f, `${name}, from its code`, 2]);
    if (kept.length === 0) for (const f of byName) records.push([f, name, 1]);
    return { records, sized: false };
  };
  let skipsSized = false;
  for (const found of await Promise.all(plugins.map(evidenceOf))) {
    for (const [f, via, rank] of found.records) record(f, via, rank);
    if (found.sized) skipsSized = true;
  }

  const features = emptyFeatures(false);
  for (const [f, list] of evidence) {
    const best = Math.min(...list.map((e) => e.rank));
    features[f] = { renders: true, via: list.filter((e) => e.rank === best).map((e) => e.via) };
  }
  if (processor === 'satteri' && config.features.includes('directive') && features.directives.renders !== true)
    features.directives = { ...features.directives, note: 'dropped' };

  let imageGrid: SiteDialect['imageGrid'] = null;
  if (features.imageGrids.renders === true) {
    // The sheets are independent of each other: read them all at once, kept in list order.
    const paths = (inputs.stylesheets ?? []).slice(0, MAX_STYLESHEETS).map((raw) => raw.replace(/\\/g, '/'));
    const texts = await Promise.all(paths.map((path) => read(path)));
    const sheets = paths.flatMap((path, i) => (texts[i] === null ? [] : [{ path: shownPath(path, root), text: texts[i]! }]));
    imageGrid = readImageGridRules(sheets, skipsSized);
  }
  return { processor, astroMajor, mermaidRenderer, features, imageGrid };
}
