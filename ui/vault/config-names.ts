// The rename and move questions' word about the site's configuration: the documentation theme's
// sidebar names pages by slug and builds groups from folders, and neither follows a rename.

import { baseName, relativeTo, trimSlashes } from '../core/paths';
import { listed } from '../core/text/listed';
import { app, findNote } from '../core/state.svelte';
import { collectionName, contentTypeOf, type CollectionDefinition } from '../core/project/entries';
import { projectReader } from '../project/dialect-refresh';
import { docsSlug, type SidebarConfig } from '../project/sidebar';
import { folderMentionLines, pageMentionLines, sidebarMentions, type MentionLines, type SidebarMention } from '../project/sidebar-names';

type Config = { file: string; mentions: SidebarMention[] };

const lines = (n: number[]) => `${n.length === 1 ? 'line' : 'lines'} ${listed(n)}`;
const until = (n: number[]) => (n.length === 1 ? 'until that line names' : 'until those lines name');
const docsTypes = () => (app.contentTypes as unknown as CollectionDefinition[]).filter((t) => collectionName(t).toLowerCase() === 'docs');
const locales = () => (app.starlightSidebar as SidebarConfig | null)?.locales ?? [];

// The sidebar of the site's configuration as it is on disk now; null without one.
async function readConfig(): Promise<Config | null> {
  const vault = app.contentRoot;
  const root = app.project?.root;
  const path = app.siteConfigs?.astroConfig;
  if (vault == null || !root || !path || app.themeFamily !== 'starlight') return null;
  const source = await projectReader(vault, root)(path);
  const mentions = source === null ? [] : sidebarMentions(source);
  return mentions.length === 0 ? null : { file: relativeTo(path, root) || baseName(path), mentions };
}

// The path below the docs collection's folder of a vault path, in the site's default language.
function docsPath(path: string): string | null {
  const vault = app.contentRoot;
  const rel = vault == null ? null : relativeTo(path, vault);
  if (!rel) return null;
  const note = findNote(path) ?? { path, relPath: rel, name: baseName(path), frontmatter: null };
  const def = contentTypeOf(note, docsTypes());
  const folder = def ? trimSlashes(def.folder) : null;
  if (folder === null || (folder !== '' && !rel.startsWith(folder + '/'))) return null;
  const inside = folder === '' ? rel : rel.slice(folder.length + 1);
  return locales().includes(inside.split('/')[0].toLowerCase()) ? null : inside;
}

// What breaks where the sidebar names pages that move: a slug stops the build, a link leads nowhere.
function pageWords(file: string, at: MentionLines, what: { them: string; slug: string; address: string }): string[] {
  const said: string[] = [];
  if (at.slugs.length > 0) said.push(`The sidebar in ${file} names ${what.them} on ${lines(at.slugs)}: the site will not build ${until(at.slugs)} ${what.slug}.`);
  if (at.links.length > 0) said.push(`The sidebar in ${file} links to ${what.them} on ${lines(at.links)}: the link leads nowhere ${until(at.links)} ${what.address}.`);
  return said;
}

const sentence = (said: string[]) => (said.length === 0 ? null : said.join(' '));

/// The question's word when the sidebar names this page, whose slug a rename changes, and a
/// move too unless the page sets its own slug. Null otherwise.
export async function configNamingPage(path: string, change: 'rename' | 'move'): Promise<string | null> {
  const inside = docsPath(path);
  const own = findNote(path)?.frontmatter?.slug;
  if (inside === null || (change === 'move' && typeof own === 'string')) return null;
  const config = await readConfig();
  if (!config) return null;
  const at = pageMentionLines(config.mentions, typeof own === 'string' ? trimSlashes(own) : docsSlug(inside));
  return sentence(pageWords(config.file, at, { them: 'this page', slug: 'the new slug', address: 'the new address' }));
}

/// The question's word when the sidebar builds a group from this folder or names a page in it.
/// Null otherwise.
export async function configNamingFolder(path: string): Promise<string | null> {
  const inside = docsPath(path + '/index.md');
  const config = inside === null ? null : await readConfig();
  if (inside === null || !config) return null;
  const at = folderMentionLines(config.mentions, docsSlug(inside));
  const said: string[] = [];
  if (at.groups.length > 0) said.push(`The sidebar in ${config.file} builds a group from this folder on ${lines(at.groups)}: the group stays empty ${until(at.groups)} the new folder.`);
  said.push(...pageWords(config.file, at, { them: 'pages in this folder', slug: 'their new slugs', address: 'their new addresses' }));
  return sentence(said);
}
