// Translations: the locales a site declares (its docs theme's `locales`, else the framework's
// `i18n`), the locale folders of a collection, and the versions of a note in the other locales,
// marked when the default version changed after them.

import { bracketBody, declarationValueAt, objectEntry, propertyOf, topLevelItems } from '../core/text/config-scan';
import { entriesOfType, type CollectionDefinition } from '../core/project/entries';

export type Locale = { folder: string; label: string };
export type LocaleSetup = { locales: Locale[]; defaultFolder: string };
export type TranslationRow = { locale: string; note: { relPath: string; modifiedMs?: number } | null; current: boolean; original: boolean; behind: boolean };

const unquote = (text: string | null): string | null => (text === null ? null : (/^(["'`])([^"'`]*)\1$/.exec(text.trim())?.[2] ?? null));
const LOCALE_LIKE = /^[a-z]{2}(?:-[A-Za-z]{2})?$/;
const MD_EXT = /\.(md|mdx|markdown)$/i;
const BEHIND_MS = 60_000;

function objectAfterCall(source: string, call: string): string | null {
  const at = source.indexOf(call);
  if (at < 0) return null;
  const open = source.indexOf('{', at);
  return open < 0 ? null : bracketBody(source, open);
}

function lexicalJoin(folder: string, spec: string): string {
  const lead = /^(?:[A-Za-z]:)?\//.exec(folder)?.[0] ?? '';
  const out: string[] = [];
  for (const part of `${folder.slice(lead.length)}/${spec}`.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') out.pop();
    else out.push(part);
  }
  return lead + out.join('/');
}

/// The object literal a `locales` value stands for: itself, a constant of the same file, or an
/// export of a relative module the configuration imports.
async function localesObject(value: string, source: string, configPath: string, read: (path: string) => Promise<string | null>): Promise<string | null> {
  const v = value.trim();
  if (v.startsWith('{')) return bracketBody(v, 0);
  if (!/^[\p{L}_$][\p{L}\p{Nd}_$]*$/u.test(v)) return null;
  const here = declarationValueAt(source, v);
  if (here >= 0) return source[here] === '{' ? bracketBody(source, here) : null;
  const imp = new RegExp(`import\\s*\\{([^}]*)\\}\\s*from\\s*(["'])(\\.{1,2}/[^"']+)\\2`, 'g');
  for (const m of source.matchAll(imp)) {
    const names = m[1].split(',').map((s) => s.trim());
    const entry = names.map((n) => /^([\p{L}_$][\p{L}\p{Nd}_$]*)(?:\s+as\s+([\p{L}_$][\p{L}\p{Nd}_$]*))?$/u.exec(n)).find((x) => x && (x[2] ?? x[1]) === v);
    if (!entry) continue;
    const exported = entry[1];
    const folder = configPath.includes('/') ? configPath.slice(0, configPath.lastIndexOf('/')) : '';
    const base = lexicalJoin(folder, m[3]);
    for (const candidate of [base, `${base}.ts`, `${base}.mts`, `${base}.js`, `${base}.mjs`, `${base}/index.ts`, `${base}/index.js`]) {
      const text = await read(candidate);
      if (text === null) continue;
      const at = declarationValueAt(text, exported);
      return at >= 0 && text[at] === '{' ? bracketBody(text, at) : null;
    }
  }
  return null;
}

/// The locales the site's configuration declares, or null.
export async function readSiteLocales(source: string, configPath: string, read: (path: string) => Promise<string | null>): Promise<LocaleSetup | null> {
  const docs = objectAfterCall(source, 'starlight(');
  if (docs !== null) {
    const value = propertyOf(docs, 'locales');
    const body = value === null ? null : await localesObject(value, source, configPath, read);
    if (body !== null) {
      const locales: Locale[] = [];
      const seen = new Set<string>();
      for (const item of topLevelItems(body)) {
        const e = objectEntry(item);
        if (!e || seen.has(e.key)) continue;
        seen.add(e.key);
        const label = e.value.startsWith('{') ? unquote(propertyOf(bracketBody(e.value, 0), 'label')) : null;
        locales.push({ folder: e.key === 'root' ? '' : e.key, label: label ?? e.key });
      }
      if (locales.length > 0) {
        const def = locales.some((l) => l.folder === '') ? '' : (unquote(propertyOf(docs, 'defaultLocale')) ?? locales[0].folder);
        return { locales: defaultFirst(locales, def), defaultFolder: def };
      }
    }
  }
  const i18nAt = /(?<![\p{L}\p{Nd}_$])i18n\s*:\s*\{/u.exec(source);
  if (i18nAt) {
    const body = bracketBody(source, i18nAt.index + i18nAt[0].length - 1);
    const list = propertyOf(body, 'locales');
    if (list?.startsWith('[')) {
      const names = topLevelItems(bracketBody(list, 0)).flatMap((m) => {
        const q = unquote(m);
        if (q !== null) return [q];
        const path = m.startsWith('{') ? unquote(propertyOf(bracketBody(m, 0), 'path')) : null;
        return path !== null ? [path] : [];
      });
      if (names.length >= 2) {
        const def = unquote(propertyOf(body, 'defaultLocale')) ?? names[0];
        return { locales: defaultFirst(names.map((n) => ({ folder: n, label: n })), def), defaultFolder: def };
      }
    }
  }
  return null;
}

const defaultFirst = (locales: Locale[], def: string): Locale[] => [...locales.filter((l) => l.folder === def), ...locales.filter((l) => l.folder !== def)];

type LocaleDef = Pick<CollectionDefinition, 'folder' | 'pattern' | 'localeFolders' | 'defaultLocale'>;
type Note = { relPath: string; frontmatter: Record<string, unknown> | null; modifiedMs?: number };

const below = (relPath: string, folder: string) => {
  const f = folder.replace(/^\/+|\/+$/g, '');
  return f === '' ? relPath : relPath.slice(f.length + 1);
};

/// The locale setup of a collection, or null when its notes are not kept in locale folders.
export function collectionLocales(def: LocaleDef, notes: readonly Note[], defs: readonly LocaleDef[], site: LocaleSetup | null): LocaleSetup | null {
  const folders: string[] = [];
  let direct = false;
  for (const n of entriesOfType(notes, def, defs)) {
    const parts = below(n.relPath, def.folder).split('/');
    if (parts.length < 2) {
      direct = true;
      continue;
    }
    if (!folders.some((f) => f.toLowerCase() === parts[0].toLowerCase())) folders.push(parts[0]);
  }
  const has = (name: string) => folders.find((f) => f.toLowerCase() === name.toLowerCase());
  const declared = (def.localeFolders ?? []).map(has).filter((f): f is string => f !== undefined);
  if (declared.length >= 2) {
    const def0 = declared.find((f) => f.toLowerCase() === (def.defaultLocale ?? '').toLowerCase()) ?? declared[0];
    const labelOf = (f: string) => {
      const s = site?.locales.find((l) => l.folder !== '' && l.folder.toLowerCase() === f.toLowerCase());
      if (s) return s.label;
      if (f === def0 && site?.defaultFolder === '') return site.locales.find((l) => l.folder === '')?.label ?? f;
      return f;
    };
    return { locales: defaultFirst(declared.map((f) => ({ folder: f, label: labelOf(f) })), def0), defaultFolder: def0 };
  }
  if (site) {
    if (!site.locales.some((l) => l.folder !== site.defaultFolder && l.folder !== '' && has(l.folder))) return null;
    const defFolder = site.defaultFolder !== '' && has(site.defaultFolder) ? site.defaultFolder : '';
    const locales = site.locales.map((l) => (l.folder === site.defaultFolder ? { ...l, folder: defFolder } : l));
    return { locales: defaultFirst(locales, defFolder), defaultFolder: defFolder };
  }
  if (direct || folders.length < 2 || !folders.every((f) => LOCALE_LIKE.test(f))) return null;
  const sorted = [...folders].sort();
  const def0 = sorted.includes('en') ? 'en' : sorted[0];
  return { locales: defaultFirst(sorted.map((f) => ({ folder: f, label: f })), def0), defaultFolder: def0 };
}

/// The locale of a note and its key (the path below its locale folder, without extension), or null.
export function noteLocale(relPath: string, def: Pick<CollectionDefinition, 'folder'>, setup: LocaleSetup): { locale: string; key: string } | null {
  const parts = below(relPath, def.folder).split('/');
  if (parts.length >= 2) {
    const loc = setup.locales.find((l) => l.folder !== '' && l.folder.toLowerCase() === parts[0].toLowerCase());
    if (loc) return { locale: loc.folder, key: parts.slice(1).join('/').replace(MD_EXT, '') };
  }
  if (setup.defaultFolder === '') return { locale: '', key: parts.join('/').replace(MD_EXT, '') };
  return null;
}

/// The versions of the open note in each locale of its collection, or null.
export function translationsOf(relPath: string, def: LocaleDef, notes: readonly Note[], defs: readonly LocaleDef[], site: LocaleSetup | null): { i18n: LocaleSetup; rows: TranslationRow[] } | null {
  const setup = collectionLocales(def, notes, defs, site);
  if (!setup) return null;
  const mine = noteLocale(relPath, def, setup);
  if (!mine) return null;
  const versions = new Map<string, Note>();
  for (const n of entriesOfType(notes, def, defs)) {
    const l = noteLocale(n.relPath, def, setup);
    if (l && l.key === mine.key && !versions.has(l.locale)) versions.set(l.locale, n);
  }
  const original = versions.get(setup.defaultFolder) ?? null;
  const rows = setup.locales.map((l) => {
    const note = versions.get(l.folder) ?? null;
    const isDefault = l.folder === setup.defaultFolder;
    const behind = !isDefault && note !== null && original !== null && (original.modifiedMs ?? 0) - (note.modifiedMs ?? 0) > BEHIND_MS;
    return { locale: l.folder, note: note && { relPath: note.relPath, modifiedMs: note.modifiedMs }, current: l.folder === mine.locale, original: isDefault, behind };
  });
  return { i18n: setup, rows };
}

/// Where the translation of a note into `target` (a locale folder, '' for the root) goes.
export function translationPath(relPath: string, def: Pick<CollectionDefinition, 'folder'>, setup: LocaleSetup, target: string): string | null {
  const mine = noteLocale(relPath, def, setup);
  if (!mine) return null;
  const ext = MD_EXT.exec(relPath)?.[0] ?? '.md';
  const folder = def.folder.replace(/^\/+|\/+$/g, '');
  return [folder, target, mine.key + ext].filter((p) => p !== '').join('/');
}

/// The languages a documentation theme serves a page of the default language in: for each note
/// of the collection's default locale, the other locales that have no translation of it (the
/// theme shows the default page at the address the translation would have). Null without locales.
export function untranslatedLocales(def: LocaleDef, notes: readonly Note[], defs: readonly LocaleDef[], site: LocaleSetup | null): { setup: LocaleSetup; missing: Map<string, string[]> } | null {
  // A site that declares its languages falls back in all of them, translated or not yet.
  const setup = collectionLocales(def, notes, defs, site) ?? (site && site.defaultFolder === '' && site.locales.length > 1 ? site : null);
  if (!setup) return null;
  const placed = entriesOfType(notes, def, defs).map((n) => ({ relPath: n.relPath, at: noteLocale(n.relPath, def, setup) }));
  const versions = new Set(placed.flatMap(({ at }) => (at ? [`${at.locale}\n${at.key}`] : [])));
  const others = setup.locales.filter((l) => l.folder !== setup.defaultFolder).map((l) => l.folder);
  const missing = new Map<string, string[]>();
  for (const { relPath, at } of placed) {
    if (!at || at.locale !== setup.defaultFolder) continue;
    const without = others.filter((folder) => !versions.has(`${folder}\n${at.key}`));
    if (without.length > 0) missing.set(relPath, without);
  }
  return { setup, missing };
}

let current: LocaleSetup | null = null;

/// Replaces the open site's declared locales.
export function setSiteLocales(next: LocaleSetup | null) {
  current = next;
}

/// The open site's declared locales, or null.
export const siteLocales = (): LocaleSetup | null => current;
