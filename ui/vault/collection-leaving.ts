// The move question's word about a collection: a note moved to a folder its collection does not
// load from is no longer one of its pages (or becomes another's), and the site loses the page's
// address. A move does not refuse it; the writer is told before choosing.

import { baseName, parentPath, relativeTo } from '../core/paths';
import { app, findNote } from '../core/state.svelte';
import { collectionName, contentTypeOf, type CollectionDefinition } from '../core/project/entries';
import { notePageAddress } from '../links/forms';

const INDEX_STEM = /^index\.(md|mdx|markdown)$/i;
const types = () => app.contentTypes as unknown as CollectionDefinition[];

/// Whether moving the note moves its folder: an index page below the content folder is the page
/// its folder names, and goes with it.
export function movesWithFolder(path: string, vault: string): boolean {
  return INDEX_STEM.test(baseName(path)) && relativeTo(parentPath(path), vault) !== '';
}

/// What moving the note at `path` into `folder` (from the content folder; "/" or "" is the
/// content folder itself) does to its collection, or null when it stays in it.
export function collectionLeaving(path: string, folder: string): string | null {
  const vault = app.contentRoot;
  const note = findNote(path);
  // Only a site loads collections; a folder of notes merely groups them.
  if (vault == null || !note || !app.project?.hasAstro) return null;
  const defs = types();
  const from = contentTypeOf(note, defs);
  if (!from) return null;
  const into = folder.trim().replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  const moved = movesWithFolder(path, vault) ? `${baseName(parentPath(path))}/${baseName(path)}` : baseName(path);
  const to = contentTypeOf({ ...note, relPath: into === '' ? moved : `${into}/${moved}` }, defs);
  if (to && collectionName(to) === collectionName(from)) return null;
  const where = into === '' ? 'In the content folder' : `In ${into}`;
  const name = collectionName(from);
  const leaves = to ? `${where} it leaves the ${name} collection for ${collectionName(to)}` : `${where} it leaves the ${name} collection`;
  const address = notePageAddress(note, defs);
  return address === '' ? `${leaves}.` : `${leaves}, and the site loses its page ${address}.`;
}
