// The three ways an open note's image, embed and banner features reach their files. Each reads
// the note's path, the content and project roots and the site's dialect at call time, so a
// renamed note or a newly opened project needs no rebuilt editor.

import { readFileBytes } from '../../core/client';
import { app } from '../../core/state.svelte';
import { isFeatureOn, type SiteDialect } from '../../core/dialect/features';
import { defaultImageGridRules, type ImageGridRules } from '../../core/dialect/image-grid-rules';
import { pathKey } from '../../core/paths';
import { contentTypeOf, frontmatterValue } from '../../core/project/entries';
import { settings } from '../../core/prefs/settings.svelte';
import {
  applyImportAlias,
  cleanMediaRef,
  firstImageCandidate,
  isMediaReference,
  loadFirstCandidate,
  mediaCandidates,
  readImportAliases,
} from './paths';

/// Reads a file's bytes with the content root as vault and the project root as second root.
export type BytesReader = (vault: string, path: string, projectRoot: string | null) => Promise<Uint8Array>;

export type ImageContext = {
  /// The path a picture's source resolves to (its identity for caches), or null.
  resolve(src: string): string | null;
  load(path: string): Promise<Uint8Array>;
  readonly wikiEmbeds: boolean;
  readonly imageGrids: ImageGridRules | null;
};

export type EmbedContext = {
  /// The path of a vault video, audio or PDF an embed target names, or null.
  resolve(target: string): string | null;
  load(path: string): Promise<Uint8Array>;
  readonly markdownEmbeds: boolean;
};

export type BannerContext = {
  readonly enabled: boolean;
  readonly height: number;
  readonly src: string;
  readonly alt: string;
  resolve(src: string): string | null;
  load(path: string): Promise<Uint8Array>;
};

/// Where a context reads the app: the real app state by default, a test's own otherwise.
export type MediaEnvironment = {
  notePath: () => string;
  contentRoot: () => string | null;
  projectRoot: () => string | null;
  dialect: () => SiteDialect | null;
  read: BytesReader;
};

export function appMediaEnvironment(notePath: () => string): MediaEnvironment {
  return {
    notePath,
    contentRoot: () => app.contentRoot,
    projectRoot: () => app.project?.root ?? null,
    dialect: () => app.siteDialect as SiteDialect | null,
    read: (vault, path, projectRoot) => readFileBytes(vault, path, projectRoot),
  };
}

// One object for the default rules, so the page's grid style is written once, not at every build.
const DEFAULT_GRID_RULES = defaultImageGridRules();

// What a resolved picture was resolved from, so a load tries the same candidates.
const imageSourceCache = new Map<string, { cands: string[]; src: string }>();

export function imageContext(env: MediaEnvironment): ImageContext {
  return {
    resolve(src) {
      const vault = env.contentRoot();
      if (vault === null) return null;
      const input = { src, noteAbsPath: env.notePath(), vault, projectRoot: env.projectRoot() };
      const path = firstImageCandidate(input);
      if (path !== null) imageSourceCache.set(path, { cands: mediaCandidates(input), src });
      return path;
    },
    async load(path) {
      const vault = env.contentRoot() ?? '';
      const projectRoot = env.projectRoot();
      const cached = imageSourceCache.get(path);
      const cands = cached ? [...cached.cands] : [path];
      if (cached && projectRoot) {
        const mapped = applyImportAlias(cleanMediaRef(cached.src), await readImportAliases(projectRoot, (p, root) => env.read(vault, p, root)));
        if (mapped !== null) cands.unshift(pathKey(projectRoot) + '/' + mapped);
      }
      return loadFirstCandidate(cands, (p) => env.read(vault, p, projectRoot));
    },
    get wikiEmbeds() {
      return isFeatureOn('embeds', env.dialect());
    },
    get imageGrids() {
      const dialect = env.dialect();
      if (dialect?.features.imageGrids?.renders !== true) return null;
      return dialect.imageGrid ?? DEFAULT_GRID_RULES;
    },
  };
}

export function embedContext(env: MediaEnvironment): EmbedContext {
  return {
    resolve(target) {
      const vault = env.contentRoot();
      if (vault === null || /^https?:/i.test(target.trim()) || !isMediaReference(target)) return null;
      return mediaCandidates({ src: target, noteAbsPath: env.notePath(), vault, projectRoot: env.projectRoot() })[0] ?? null;
    },
    load(path) {
      return env.read(env.contentRoot() ?? '', path, env.projectRoot());
    },
    get markdownEmbeds() {
      return isFeatureOn('embeds', env.dialect());
    },
  };
}

// The trimmed text at a front-matter field of the note, "" when anything on the way is missing.
function fieldText(notePath: string, field: (type: Record<string, unknown>) => unknown): string {
  const note = app.notesIndex.find((n) => n.path === notePath);
  if (!note) return '';
  const type = contentTypeOf(note, app.contentTypes as never[]) as Record<string, unknown> | null;
  const name = type ? field(type) : null;
  if (typeof name !== 'string' || name === '') return '';
  const value = frontmatterValue(note.frontmatter, name);
  return typeof value === 'string' ? value.trim() : '';
}

export function bannerContext(env: MediaEnvironment): BannerContext {
  const images = imageContext(env);
  return {
    get enabled() {
      return settings.showBanner;
    },
    get height() {
      return settings.bannerHeight;
    },
    get src() {
      return fieldText(env.notePath(), (t) => t.imageField);
    },
    get alt() {
      return fieldText(env.notePath(), (t) => t.altField);
    },
    resolve: (src) => images.resolve(src),
    load: (path) => images.load(path),
  };
}
