// The "Insert image" dialog's state and rules: a file from disk, a stock photo or a web address
// (downloaded, or linked as it is), written as a Markdown image into the body or as the link of
// the entry's image field. The dialog's look lives in InsertImageDialog.svelte.

import { shell } from '../core/bridge';
import { downloadImage, importImage, searchStockImages } from '../core/client';
import { app, clearStatusAfter, findNote, findTab } from '../core/state.svelte';
import { baseName, relativeTo } from '../core/paths';
import { insertAtSelection, setFrontmatterField } from '../editor/host/host';
import { contentTypeOf, type CollectionDefinition } from '../core/project/entries';
import { settings, settingsSave } from '../core/prefs/settings.svelte';
import { appHooks } from '../core/hooks';
import { openSettings } from '../core/prefs/open';
import { activeImageTarget } from './placement';
import { IMAGE_EXTENSIONS, isImageFile, saveImage, type ImageSource } from './saveImage';
import { pastedName } from './paste';

export type Provider = 'unsplash' | 'pexels' | 'pixabay';
export const PROVIDERS: readonly Provider[] = ['unsplash', 'pexels', 'pixabay'];
export const PROVIDER_NAMES: Record<Provider, string> = { unsplash: 'Unsplash', pexels: 'Pexels', pixabay: 'Pixabay' };

export type StockPhoto = {
  id: string;
  thumbUrl: string;
  fullUrl: string;
  pageUrl: string;
  author: string;
  authorUrl: string;
  description: string;
  width: number;
  height: number;
};

export type Destination = 'body' | 'field';

/// What the dialog asks of whoever opened it.
export type InsertImageOpener = {
  destination: Destination;
  /// The active entry's collection's image and alt field names; "" for none.
  imageField: string;
  altField: string;
  insertText: (text: string) => void;
  setField: (link: string, alt: string) => void;
  close: () => void;
  /// Stores a file from disk (a path from the host's dialog, or a file the page's own picker
  /// gave) or a web address and answers its link from the active entry.
  saveLocal: (source: ImageSource, nameHint: string) => Promise<string>;
  saveRemote: (url: string, nameHint: string) => Promise<string>;
};

export const ADDRESS = /^https?:\/\/\S+$/i;
export const PREVIEW_DELAY_MS = 450;

/// A file name from free text: accents removed, lower case, runs of other characters as one
/// hyphen; "image" when nothing is left.
export function imageSlug(text: string): string {
  const slug = text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug === '' ? 'image' : slug;
}

/// The display size written after the alt text: |640 or |640x480; "" for anything else.
export function sizeSuffix(width: string, height: string): string {
  const w = width.trim();
  const h = height.trim();
  if (!/^\d{1,5}$/.test(w)) return '';
  return /^\d{1,5}$/.test(h) ? `|${w}x${h}` : `|${w}`;
}

const stem = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
};

/// The last non-empty segment of an address's path, decoded and without its extension.
export function addressName(address: string): string {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return 'image';
  }
  const last = url.pathname.split('/').filter((s) => s !== '').pop() ?? '';
  let decoded = last;
  try {
    decoded = decodeURIComponent(last);
  } catch {
    /* kept as written */
  }
  return stem(decoded) || 'image';
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class InsertImageState {
  source = $state<'none' | 'local' | 'search' | 'url'>('none');
  /// The file from disk: a path from the host's dialog, or a file from the page's own picker.
  picked = $state.raw<ImageSource | null>(null);
  query = $state('');
  results = $state.raw<StockPhoto[]>([]);
  searching = $state(false);
  searched = $state(false);
  searchError = $state('');
  selected = $state.raw<StockPhoto | null>(null);
  address = $state('');
  addressMode = $state<'download' | 'link'>('download');
  destination = $state<Destination>('body');
  width = $state('');
  height = $state('');
  alt = $state('');
  busy = $state(false);
  error = $state('');
  /// The query of the last search, for its "no photos" line.
  #searchedQuery = $state('');

  constructor(readonly opener: InsertImageOpener) {
    this.destination = opener.destination;
  }

  get provider(): Provider {
    return settings.stockProvider;
  }

  /// The name the insertion is saved under (the name hint); "" when nothing names it yet.
  get name(): string {
    const picked = this.pickedName !== '' ? stem(this.pickedName) : '';
    const address = this.address.trim() !== '' ? addressName(this.address) : '';
    const first = [this.alt.trim(), picked, address, this.query.trim()].find((s) => s !== '');
    return first === undefined ? '' : imageSlug(first);
  }

  get ready(): boolean {
    if (this.busy) return false;
    if (this.source === 'local') return this.picked !== null && this.name !== '';
    if (this.source === 'search') return this.selected !== null && this.name !== '';
    if (this.source === 'url') return ADDRESS.test(this.address.trim()) && (this.addressMode === 'link' || this.name !== '');
    return false;
  }

  /// Whether the provider cannot search without a key the user has not given.
  keyNeeded(provider: Provider = this.provider): boolean {
    if (provider === 'unsplash') return settings.unsplashKey.trim() === '' && settings.unsplashProxy.trim() === '';
    return (provider === 'pexels' ? settings.pexelsKey : settings.pixabayKey).trim() === '';
  }

  /// The line under the search field, most important first; "" for none.
  get searchMessage(): string {
    if (this.keyNeeded()) return `${PROVIDER_NAMES[this.provider]} needs a free API key. `;
    if (this.searching) return `Searching ${this.provider}…`;
    if (this.searchError) return this.searchError;
    if (this.searched && this.results.length === 0) return `No photos matched “${this.#searchedQuery}”.`;
    return '';
  }

  get suffix(): string {
    return this.destination === 'body' ? sizeSuffix(this.width, this.height) : '';
  }

  /// The picked file's name, "" before one is picked.
  get pickedName(): string {
    const p = this.picked;
    return p === null ? '' : typeof p === 'string' ? baseName(p) : p.name;
  }

  /// The host's file dialog (the desktop window); where it has none, the line says why.
  async pickFile() {
    let picked: string | string[] | null;
    try {
      picked = await shell.openDialog({ title: 'Choose an image', filters: [{ name: 'Images', extensions: IMAGE_EXTENSIONS }] });
    } catch (e) {
      this.error = message(e);
      return;
    }
    const path = Array.isArray(picked) ? (picked[0] ?? null) : picked;
    if (path !== null) this.takeFile(path);
  }

  /// A file from the host's dialog or from the page's own picker.
  takeFile(file: ImageSource) {
    if (typeof file !== 'string' && !isImageFile(file)) {
      this.error = `${file.name} is not an image.`;
      return;
    }
    this.picked = file;
    this.source = 'local';
    this.error = '';
  }

  setAddress(text: string) {
    this.address = text;
    this.source = text.trim() !== '' ? 'url' : this.picked !== null ? 'local' : 'none';
    this.error = '';
  }

  selectPhoto(photo: StockPhoto) {
    this.selected = photo;
    this.source = 'search';
    this.error = '';
    if (this.alt.trim() === '') this.alt = this.query.trim() || photo.description.split(',')[0].trim();
  }

  async search() {
    const query = this.query.trim();
    if (query === '' || this.searching || this.keyNeeded()) return;
    const provider = this.provider;
    this.searching = true;
    this.searchError = '';
    try {
      const key = provider === 'unsplash' ? settings.unsplashKey : provider === 'pexels' ? settings.pexelsKey : settings.pixabayKey;
      const found = (await searchStockImages({ provider, query, page: 1, orientation: settings.stockOrientation, apiKey: key.trim(), proxy: settings.unsplashProxy })) as unknown as StockPhoto[];
      this.results = found;
      this.searched = true;
      this.#searchedQuery = query;
    } catch (e) {
      this.results = [];
      this.searchError = message(e);
    } finally {
      this.searching = false;
    }
  }

  switchProvider(provider: Provider) {
    settings.stockProvider = provider;
    settingsSave();
    this.results = [];
    this.selected = null;
    this.searchError = '';
    this.searched = false;
    this.error = '';
    if (this.query.trim() !== '') void this.search();
  }

  openKeySettings() {
    openSettings('content', 'stock');
  }

  /// "Photo by <author> on <provider>" after two line breaks, for a stock photo when asked for.
  attribution(photo: StockPhoto): string {
    if (!settings.stockAttribution || photo.author === '') return '';
    const author = photo.authorUrl ? `[${photo.author}](${photo.authorUrl})` : photo.author;
    const name = PROVIDER_NAMES[this.provider];
    const site = photo.pageUrl ? `[${name}](${photo.pageUrl})` : name;
    return `\n\n*Photo by ${author} on ${site}*`;
  }

  async insert() {
    if (!this.ready) return;
    this.busy = true;
    this.error = '';
    try {
      let link: string;
      let credit = '';
      if (this.source === 'local') link = await this.opener.saveLocal(this.picked as ImageSource, this.name);
      else if (this.source === 'search') {
        const photo = this.selected as StockPhoto;
        link = await this.opener.saveRemote(photo.fullUrl, this.name);
        credit = this.attribution(photo);
      } else if (this.addressMode === 'download') link = await this.opener.saveRemote(this.address.trim(), this.name);
      else link = this.address.trim();
      const alt = this.alt.trim();
      if (this.destination === 'field') this.opener.setField(link, alt);
      else this.opener.insertText(`![${alt}${this.suffix}](${link})${credit}`);
    } catch (e) {
      this.error = message(e);
    } finally {
      this.busy = false;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The app's opener

const SET_STATUS_MS = 4000;

function activeCollection(): CollectionDefinition | null {
  const active = app.active;
  const vault = app.contentRoot;
  if (!active || !vault) return null;
  const relPath = relativeTo(active, vault);
  if (relPath === null) return null;
  return contentTypeOf({ relPath, frontmatter: null }, app.contentTypes as unknown as CollectionDefinition[]);
}

/// The image field of the active Markdown entry's collection, or "".
export function activeImageField(): string {
  const tab = app.active ? findTab(app.active) : null;
  if (tab && tab.kind !== 'markdown') return '';
  return activeCollection()?.imageField?.trim() ?? '';
}

function status(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

export function closeInsertImage() {
  app.insertImageOpen = false;
  app.insertImageDest = 'body';
}

/// Opens the dialog towards the body or the entry's image field.
export function openInsertImage(destination: Destination = 'body') {
  app.insertImageDest = destination;
  app.insertImageOpen = true;
}

async function stored(save: (root: string, relDir: string) => Promise<string>): Promise<string> {
  const target = await activeImageTarget();
  const abs = await save(target.saveRoot, target.relDir);
  void appHooks.refreshTree?.().catch(() => {});
  return target.linkFor(abs);
}

/// The opener the app gives the dialog: the active entry's editor and its collection's fields.
export function appInsertImageOpener(): InsertImageOpener {
  const def = activeCollection();
  const imageField = activeImageField();
  const altField = def?.altField?.trim() ?? '';
  return {
    destination: app.insertImageDest,
    imageField,
    altField,
    insertText: (text) => {
      insertAtSelection(text);
      closeInsertImage();
    },
    setField: (link, alt) => {
      const path = app.active;
      if (imageField === '' || !path) {
        status('This collection has no image field.', 5000);
        return;
      }
      if (!setFrontmatterField(path, imageField, link)) {
        status('Add a frontmatter block to this entry first.', 6000);
        return;
      }
      if (altField !== '' && alt !== '') setFrontmatterField(path, altField, alt);
      if (findNote(path)) void appHooks.refreshIndex?.().catch(() => {});
      status(`Set ${imageField}`, SET_STATUS_MS);
      closeInsertImage();
    },
    close: closeInsertImage,
    // A file the page's own picker gave is stored as a pasted picture is.
    saveLocal: (source, nameHint) =>
      stored((root, relDir) =>
        typeof source === 'string' ? importImage(root, relDir, nameHint, source) : saveImage(source, root, relDir, pastedName(), nameHint).then((s) => s.abs),
      ),
    saveRemote: (url, nameHint) => stored((root, relDir) => downloadImage(root, relDir, nameHint, url)),
  };
}
