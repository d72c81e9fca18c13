// What the new-entry dialog shows and allows before anything is written: the locale and section
// choices of a collection, the path the entry will get, the site's pattern warning, and whether
// Create would do anything. Pure: the dialog and its tests hand in the collections, notes and tree.

import type { VaultEntry } from '../../core/client';
import { joinPath, relativeTo } from '../../core/paths';
import {
  entriesOfType,
  entryTitle,
  noteRoute,
  noteSlug,
  pathBelow,
  patternAccepts,
  type CollectionDefinition,
  type EntryNote,
} from '../../core/project/entries';
import { collectionCategories, hasUncategorised, subfolderCategories, titleFileName } from '../../project/new-entry';

export type PlanType = CollectionDefinition & { newPageLayout?: string };

export type PlanInputs = {
  types: readonly PlanType[];
  notes: readonly EntryNote[];
  tree: readonly VaultEntry[];
  contentRoot: string;
  /// Whether the collection names new files after their titles.
  keepsTitles: (type: PlanType) => boolean;
};

export type Choice = { typeId: string; section: string; locale: string; localeSection: string };

export type SectionOption = { value: string; label: string };

const MD_EXT = /\.(md|mdx|markdown)$/i;
const LOCALE_CODE = /^[a-z]{2}(?:-[A-Za-z]{2})?$/;
const collator = () => new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
const trimSlashes = (s: string) => s.replace(/^\/+|\/+$/g, '');
const joinRel = (...parts: string[]) => parts.filter((p) => p !== '').join('/');

/// The locale folders of a collection: its section folders when every one looks like a locale
/// code (en, pt-BR), else none.
export function localesOf(type: PlanType, inputs: PlanInputs): string[] {
  const folders = collectionCategories(type, inputs.notes, inputs.types);
  return folders.length > 0 && folders.every((f) => LOCALE_CODE.test(f)) ? folders : [];
}

/// The locale to start on: the one equal, ignoring case, to the collection's default, else the first.
export function defaultLocaleOf(type: PlanType, locales: readonly string[]): string {
  const wanted = (type.defaultLocale ?? '').toLowerCase();
  return locales.find((l) => l.toLowerCase() === wanted) ?? locales[0] ?? '';
}

function childFolders(tree: readonly VaultEntry[], root: string, rel: string): string[] {
  let entries = tree;
  for (const part of rel.split('/').filter((p) => p !== '')) {
    const next = entries.find((e) => e.isDir && e.name === part);
    if (!next) {
      // The tree may be the project's, with the content root somewhere inside it.
      const deep = findFolder(tree, joinPath(root, rel));
      return deep ? (deep.children ?? []).filter((e) => e.isDir).map((e) => e.name) : [];
    }
    entries = next.children ?? [];
  }
  return entries.filter((e) => e.isDir).map((e) => e.name);
}

function findFolder(tree: readonly VaultEntry[], path: string): VaultEntry | null {
  for (const e of tree) {
    if (!e.isDir) continue;
    if (relativeTo(path, e.path) === '') return e;
    if (relativeTo(path, e.path) !== null) {
      const inner = findFolder(e.children ?? [], path);
      if (inner) return inner;
    }
  }
  return null;
}

/// The sections inside a locale folder, and whether entries lie directly in it ("Top level").
export function localeSections(type: PlanType, inputs: PlanInputs, locale: string): { sections: string[]; topLevel: boolean } {
  const entries = entriesOfType(inputs.notes, type, inputs.types);
  const localeFolder = joinRel(trimSlashes(type.folder), locale);
  const topLevel = entries.some((n) => {
    const below = pathBelow(n.relPath, localeFolder);
    return below !== null && !below.includes('/');
  });
  if (type.fileOrganization === 'folder' && !type.orderField && !type.categoryField) return { sections: [], topLevel };
  const sections = subfolderCategories(localeFolder, entries, childFolders(inputs.tree, inputs.contentRoot, localeFolder));
  return { sections, topLevel };
}

/// A folder name made readable: "getting-started" reads "Getting started".
export function readableName(folder: string): string {
  const spaced = folder.replace(/[-_]+/g, ' ').trim();
  return spaced === '' ? folder : spaced[0].toUpperCase() + spaced.slice(1);
}

/// The section tree's labels of a collection without locales: every folder of entries below the
/// collection folder, named by its own page's title (a page named like the index or like its
/// folder) or its readable folder name, nested levels joined by " › ".
export function sectionLabels(type: PlanType, inputs: PlanInputs): Map<string, string> {
  const out = new Map<string, string>();
  if ((type.localeFolders ?? []).length > 0) return out;
  const entries = entriesOfType(inputs.notes, type, inputs.types);
  const index = (type.indexFileName || 'index').toLowerCase();
  const names = new Map<string, string>();
  const folders = new Set<string>();
  for (const n of entries) {
    const below = pathBelow(n.relPath, type.folder);
    if (below === null) continue;
    const parts = below.split('/');
    const file = parts.pop()!.replace(MD_EXT, '');
    const own = parts.length > 0 && [index, parts[parts.length - 1].toLowerCase()].includes(file.toLowerCase());
    if (own) names.set(parts.join('/'), entryTitle(n, type));
    // An entry's own folder is a section only when it sits inside one.
    const sectionDepth = own ? parts.length - 1 : parts.length;
    for (let i = 1; i <= sectionDepth; i++) folders.add(parts.slice(0, i).join('/'));
  }
  for (const folder of folders) {
    const parts = folder.split('/');
    const label = parts.map((p, i) => names.get(parts.slice(0, i + 1).join('/')) ?? readableName(p)).join(' › ');
    out.set(folder, label);
  }
  return out;
}

/// The label of a section path that is not in the tree: an entry's own folder keeps its title.
function labelOf(path: string, labels: Map<string, string>, type: PlanType, inputs: PlanInputs): string {
  const known = labels.get(path);
  if (known) return known;
  const index = (type.indexFileName || 'index').toLowerCase();
  const own = entriesOfType(inputs.notes, type, inputs.types).find((n) => {
    const below = pathBelow(n.relPath, type.folder);
    if (below === null) return false;
    const slash = below.lastIndexOf('/');
    const file = below.slice(slash + 1).replace(MD_EXT, '').toLowerCase();
    const dir = slash < 0 ? '' : below.slice(0, slash);
    return dir === path && [index, (dir.split('/').pop() ?? '').toLowerCase()].includes(file);
  });
  if (own) return entryTitle(own, type);
  return path
    .split('/')
    .map((p) => readableName(p))
    .join(' › ');
}

/// The sections of a collection without locales, as the select lists them, and whether
/// "Top level" is offered.
export function sectionChoices(type: PlanType, inputs: PlanInputs, preselected: string | null): { options: SectionOption[]; topLevel: boolean } {
  const labels = sectionLabels(type, inputs);
  const folders = collectionCategories(type, inputs.notes, inputs.types);
  const paths = [...labels.keys()].sort(collator().compare);
  const pre = preselected ? trimSlashes(preselected) : '';
  if (pre !== '' && !paths.includes(pre)) paths.push(pre);
  for (const f of folders) if (!paths.includes(f)) paths.push(f);
  return {
    options: paths.map((p) => ({ value: p, label: labelOf(p, labels, type, inputs) })),
    topLevel: hasUncategorised(type, inputs.notes, inputs.types),
  };
}

export type Shape = {
  locales: string[];
  localeSections: string[];
  localeTopLevel: boolean;
  sections: SectionOption[];
  topLevel: boolean;
};

/// What the chosen collection offers under the current choice.
export function shapeOf(type: PlanType | undefined, inputs: PlanInputs, choice: Choice, preselected: string | null): Shape {
  const empty: Shape = { locales: [], localeSections: [], localeTopLevel: false, sections: [], topLevel: true };
  if (!type) return empty;
  const locales = localesOf(type, inputs);
  if (locales.length > 0) {
    const locale = locales.includes(choice.locale) ? choice.locale : defaultLocaleOf(type, locales);
    const inLocale = localeSections(type, inputs, locale);
    return { ...empty, locales, localeSections: inLocale.sections, localeTopLevel: inLocale.topLevel };
  }
  const sections = sectionChoices(type, inputs, preselected);
  return { ...empty, sections: sections.options, topLevel: sections.topLevel };
}

/// Keeps the choice consistent with what the collection offers. `firstPass` applies the
/// preselected section once.
export function settleChoice(choice: Choice, shape: Shape, type: PlanType | undefined, preselected: string | null, firstPass: boolean): Choice {
  if (!type) return { ...choice, section: '', locale: '', localeSection: '' };
  if (shape.locales.length > 0) {
    const locale = shape.locales.includes(choice.locale) ? choice.locale : defaultLocaleOf(type, shape.locales);
    let localeSection = choice.localeSection;
    const offersTop = shape.localeTopLevel || shape.localeSections.length === 0;
    if (!(shape.localeSections.includes(localeSection) || (localeSection === '' && offersTop)))
      localeSection = offersTop ? '' : (shape.localeSections[0] ?? '');
    return { ...choice, section: '', locale, localeSection };
  }
  let section = firstPass && preselected ? trimSlashes(preselected) : choice.section;
  const values = shape.sections.map((s) => s.value);
  const offersTop = shape.topLevel || values.length === 0;
  if (!((section === '' && offersTop) || values.includes(section))) section = offersTop ? '' : (values[0] ?? '');
  return { ...choice, section, locale: '', localeSection: '' };
}

/// The section path of a choice: "locale/section" for a collection with locales.
export function sectionPath(choice: Choice, shape: Shape): string {
  return shape.locales.length > 0 ? joinRel(choice.locale, choice.localeSection) : choice.section;
}

/// The entry's name as the dialog shows it: the title kept as a file name, or its slug.
export function entryNameOf(type: PlanType | undefined, title: string, keepsTitles: boolean): string {
  if (type && keepsTitles && type.fileOrganization !== 'folder') return titleFileName(title);
  return noteSlug(title);
}

/// The vault-relative path the entry is planned at, the first "-1" predicted when a note already
/// holds the name. Names compare exactly, as the file system does.
export function plannedPath(type: PlanType | undefined, title: string, section: string, inputs: PlanInputs): string {
  if (title.trim() === '') return '';
  const name = entryNameOf(type, title, type ? inputs.keepsTitles(type) : false);
  if (!type) return taken(name + '.md', inputs) ? `${name}-1.md` : `${name}.md`;
  const folder = joinRel(trimSlashes(type.folder), trimSlashes(section));
  const ext = type.extension === 'mdx' ? 'mdx' : 'md';
  if (type.fileOrganization === 'folder') {
    const index = type.indexFileName || 'index';
    const entryFolder = joinRel(folder, name);
    const used = inputs.notes.some((n) => n.relPath.startsWith(entryFolder + '/'));
    return joinRel(folder, used ? `${name}-1` : name, `${index}.${ext}`);
  }
  const path = joinRel(folder, `${name}.${ext}`);
  return taken(path, inputs) ? joinRel(folder, `${name}-1.${ext}`) : path;
}

const taken = (rel: string, inputs: PlanInputs) => inputs.notes.some((n) => n.relPath === rel);

/// The page address of the planned path, or '' when the collection gives it none.
export function plannedAddress(type: PlanType | undefined, path: string): string {
  if (!type || path === '') return '';
  return noteRoute({ relPath: path, frontmatter: {} }, type);
}

/// The warning shown when the collection's patterns would leave the planned path out of the site.
export function patternWarning(type: PlanType | undefined, title: string, path: string): { name: string; patterns: string[] } | null {
  if (!type || !type.pattern || type.pattern.length === 0 || title.trim() === '' || path === '') return null;
  if (patternAccepts(path, type.folder, type.pattern)) return null;
  return { name: type.name, patterns: [...type.pattern] };
}

export const PATTERN_WARNING_TAIL = ", so this page would not be on your site. If that's wrong, you can still create it.";

/// The warning as it reads, the patterns joined by ", ".
export function patternWarningText(w: { name: string; patterns: string[] }): string {
  return `${w.name} only loads files matching ${w.patterns.join(', ')}${PATTERN_WARNING_TAIL}`;
}

/// Whether a submit would do nothing with these inputs: a blank title, no collection, or a
/// section the collection requires left unchosen.
export function submitBlocked(type: PlanType | undefined, title: string, choice: Choice, shape: Shape): boolean {
  if (title.trim() === '' || !type) return true;
  if (shape.locales.length > 0) {
    if (choice.locale === '') return true;
    const offersTop = shape.localeTopLevel || shape.localeSections.length === 0;
    return choice.localeSection === '' && !offersTop;
  }
  return shape.sections.length > 0 && choice.section === '' && !shape.topLevel;
}

/// The order text read: null for blank (append), a number, or undefined when it is no number.
export function readOrder(text: string): number | null | undefined {
  const t = text.trim();
  if (t === '') return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : undefined;
}
