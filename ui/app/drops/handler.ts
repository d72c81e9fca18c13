// Files dropped from another program onto the window. The desktop host hears the drag at its own
// level (a web page is given no paths) and sends `file-drop` with the phase, the paths and the
// point in CSS pixels; in a browser the page's own drop gives the files themselves. This handler
// marks the drop area and acts on the drop: entries open, images go into the note under the
// point, or into the front-matter row under it.

import type { FileDragEvent } from '../../core/bridge';
import { baseName } from '../../core/paths';
import { app, clearStatusAfter } from '../../core/state.svelte';
import { editorPath, editorView } from '../../editor/host/host';
import { settings } from '../../core/prefs/settings.svelte';
import { cleanAltText, guessAltText, nameFromAlt, promptAltText } from '../../media/altText';
import { activeImageTarget, activeNotePath, type ImageSaveTarget } from '../../media/placement';
import { isImageFile, saveImage, type ImageSource } from '../../media/saveImage';
import { pastedName } from '../../media/paste';
import { dragEnded, dragOver, insideDropArea } from '../../core/drops/area';
import { addedStatus, dropInsertion, sortDropped } from '../../core/drops/kinds';

/// Opens a dropped entry as a tab.
export type EntryOpener = (path: string) => Promise<void>;

const OPENED_MS = 3000;
const REFUSED_MS = 4000;
const ADDED_MS = 4000;
const FAILED_MS = 6000;

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

function say(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

/// One `file-drop` event of the host.
export async function onFileDrop(event: FileDragEvent, openEntry: EntryOpener): Promise<void> {
  const { x, y } = event;
  if (event.phase === 'enter' || event.phase === 'over') return dragOver(x, y);
  if (event.phase === 'leave') return dragEnded();
  const inside = insideDropArea(x, y);
  dragEnded();
  if (!inside || !app.contentRoot) return;
  const { entries, images, others } = sortDropped(event.paths ?? []);
  if (images.length === 0) {
    if (entries.length > 0) return openFirst(entries, openEntry);
    if (others.length > 0) say('Only images and entries can be dropped here', REFUSED_MS);
    return;
  }
  return dropImages(images, x, y);
}

/// Files dropped on the page in a browser, which hands over the files and not their paths: the
/// pictures among them go where a pasted picture would, at the drop point.
export async function onPageDrop(files: readonly File[], x: number, y: number): Promise<void> {
  const inside = insideDropArea(x, y);
  dragEnded();
  if (!inside || !app.contentRoot || files.length === 0) return;
  const images = files.filter(isImageFile);
  if (images.length === 0) return say('Only images can be dropped here', REFUSED_MS);
  return dropImages(images, x, y);
}

async function dropImages(images: ImageSource[], x: number, y: number) {
  const view = editorView();
  const note = activeNotePath();
  if (!view || note === null || editorPath() !== note || view.state.readOnly)
    return say('Open an entry before dropping images', REFUSED_MS);

  // A front-matter row takes the images as its value; the slug row never does.
  const under = document.elementFromPoint(x, y);
  const row = under?.closest('.wx-fm-field');
  if (row && !under?.closest('.mod-slug')) {
    row.dispatchEvent(new CustomEvent('wx-fm-image-drop', { detail: { files: images } }));
    return;
  }
  const doc = view.state.doc;
  const pos = view.posAtCoords({ x, y });
  await addImages(images, (links) => {
    const v = editorView();
    // The prompt and the saves take a while: the images go only into the note they were dropped
    // on, and at the cursor when its text changed meanwhile.
    if (!v || editorPath() !== note) return;
    const at = pos !== null && v.state.doc === doc ? pos : v.state.selection.main.head;
    const { at: from, insert } = dropInsertion(v.state.doc.toString(), at, links);
    v.dispatch({ changes: { from, insert }, selection: { anchor: from + insert.length }, scrollIntoView: true, userEvent: 'input.drop' });
    v.focus();
  });
}

async function openFirst(entries: string[], openEntry: EntryOpener) {
  const first = entries[0];
  await openEntry(first);
  // A refused open says why itself.
  if (entries.length > 1 && app.active === first) say(`Opened ${baseName(first)}; drop one entry at a time`, OPENED_MS);
}

/// Stores each image in turn and hands the Markdown images, joined by blank lines, to `insert`.
/// One image is described by the user (when `askAltText` is on); several take the description
/// guessed from their names. Each is named from its description, or keeps its own stem when that
/// describes nothing.
async function addImages(images: ImageSource[], insert: (links: string) => void) {
  const single = images.length === 1;
  const links: string[] = [];
  const failures: string[] = [];
  let shrunk = 0;
  let target: ImageSaveTarget | null = null;
  for (const image of images) {
    const name = typeof image === 'string' ? baseName(image) : image.name;
    const alt = single ? await promptAltText(name) : cleanAltText(guessAltText(name));
    if (alt === null) continue;
    try {
      target ??= await activeImageTarget();
      const saved = await saveImage(image, target.saveRoot, target.relDir, typeof image === 'string' ? '' : pastedName(), nameFromAlt(alt));
      if (saved.shrunk) shrunk++;
      links.push(`![${alt}](${target.linkFor(saved.abs)})`);
    } catch (e) {
      failures.push(`${name}: ${message(e)}`);
    }
  }
  if (links.length > 0) {
    insert(links.join('\n\n'));
    say(addedStatus(links.length, shrunk, settings.imageMaxWidth), ADDED_MS);
  } else if (single && failures.length === 0) editorView()?.focus();
  if (failures.length > 0) say(`Image drop failed. ${failures[0]}`, FAILED_MS);
}
