// The state and steps of the data-collection editor: loading a collection's files, searching,
// opening an entry into the form, and Save, Delete and Add. Every write reads the file again
// first, so what another program changed meanwhile is kept.

import { readFileBytes } from '../core/client';
import { confirm, prompt } from '../core/dialogs/dialogs.svelte';
import { explain_fs_error } from '../core/messages/file-errors';
import { app } from '../core/state.svelte';
import { dataCollectionIds, globIds, listedFiles, projectFolderLister, type DataLoader } from '../project/data-collections';
import { schemaStore } from '../project/schemas.svelte';
import { saveDataFile } from '../vault/open';
import {
  addEntry,
  buildEntryData,
  dataFields,
  formValues,
  missingRequired,
  newEntryData,
  parseDataFile,
  removeEntry,
  searchEntries,
  writeEntry,
  DataFileError,
  type DataEntry,
  type DataField,
  type DataFile,
  type EntryData,
  type FormValue,
  type FormValues,
} from './data-file';
import { refreshKnownIds } from './known-ids';
import type { DataForm } from './open-forms';

export type DataCollectionSource = { name: string; loader: DataLoader };

/// An entry with the file it lives in.
export type ListedEntry = DataEntry & { file: DataFile };

export const TOML_READ_ONLY =
  'Editing TOML is not supported yet, so this collection is read only. References to its entries are still checked.';

const utf8 = new TextDecoder();
const DATA_NAME = /\.(json|ya?ml)$/i;
const message = (e: unknown) => (e instanceof DataFileError ? e.message : explain_fs_error(e));
const trimDot = (p: string) => p.replace(/^\.\//, '');

/// Where the entries live, as the list pane's line says it.
export function loaderPlace(loader: DataLoader): string {
  if (loader.kind === 'file') return loader.path;
  return [loader.base, loader.patterns.join(', ')].filter((s) => s !== '').join('/');
}

export class DataEditor implements DataForm {
  readonly source: DataCollectionSource;
  files = $state.raw<DataFile[]>([]);
  loading = $state(false);
  error = $state('');
  toml = $state(false);
  status = $state('');
  search = $state('');
  selectedId = $state<string | null>(null);
  values = $state<FormValues>({});
  dirty = $state(false);
  saving = $state(false);
  touched = new Set<string>();
  /// A new entry that is open in the form but not yet in its file: its required fields need
  /// values first.
  draft = $state.raw<{ id: string; data: EntryData } | null>(null);
  /// The fields the form marks as needing a value.
  marked = $state.raw<ReadonlySet<string>>(new Set());

  constructor(source: DataCollectionSource) {
    this.source = source;
  }

  entries: ListedEntry[] = $derived(this.files.flatMap((file) => file.entries.map((e) => ({ ...e, file }))));
  shown: ListedEntry[] = $derived(searchEntries(this.entries, this.search));

  /// The open entry named for a sentence while the form holds unsaved typing.
  get unsavedName(): string | null {
    const entry = this.dirty ? this.selected : null;
    return entry ? `the ${entry.id} entry of ${this.source.name}` : null;
  }

  get selected(): ListedEntry | null {
    if (this.draft && this.files.length === 1) return { ...this.draft, file: this.files[0] };
    return this.entries.find((e) => e.id === this.selectedId) ?? null;
  }

  get fields(): DataField[] {
    return dataFields(schemaStore.get(this.source.name), this.entries, dataCollectionIds);
  }

  /// Adding is offered only for a file loader whose one file is a list or a map.
  get canAdd(): boolean {
    return this.source.loader.kind === 'file' && this.files.length === 1 && this.files[0].shape !== 'single';
  }

  #roots(): { vault: string; root: string } {
    const vault = app.contentRoot;
    const root = app.project?.root;
    if (vault == null || !root) throw new DataFileError('No project is open.');
    return { vault, root: root.replace(/\/+$/, '') };
  }

  async #read(path: string): Promise<string> {
    const { vault, root } = this.#roots();
    return utf8.decode(await readFileBytes(vault, path, root));
  }

  async load(): Promise<void> {
    this.loading = true;
    this.error = '';
    this.toml = false;
    try {
      const { root } = this.#roots();
      const loader = this.source.loader;
      if (loader.kind === 'file') {
        const rel = trimDot(loader.path);
        const path = `${root}/${rel}`;
        const parsed = DATA_NAME.test(rel) ? parseDataFile(path, await this.#read(path)) : null;
        if (parsed) this.files = [parsed];
        else {
          this.files = [];
          if (/\.toml$/i.test(rel)) this.toml = true;
          else this.error = `${loader.path} could not be read as JSON or YAML.`;
        }
      } else {
        const listing = await projectFolderLister(root)(loader.dir);
        const files: DataFile[] = [];
        for (const rel of listedFiles(listing, loader.dir, loader.deep)) {
          if (!DATA_NAME.test(rel)) continue;
          const id = globIds(loader, [rel])[0];
          if (id === undefined) continue;
          const path = `${root}/${rel}`;
          const parsed = parseDataFile(path, await this.#read(path), id);
          if (parsed) files.push(parsed);
        }
        this.files = files;
      }
    } catch (e) {
      this.error = message(e);
    } finally {
      this.loading = false;
    }
  }

  /// Opens an entry into the form, asking first when the open one has unsaved edits.
  async open(id: string): Promise<boolean> {
    if (this.dirty && id !== this.selectedId) {
      const leave = await confirm('Leave this entry without saving your changes?', { title: 'Unsaved changes', okLabel: 'Leave' });
      if (!leave) return false;
    }
    this.#fill(id);
    return true;
  }

  #fill(id: string | null) {
    const entry = id === null ? null : this.entries.find((e) => e.id === id);
    this.draft = null;
    this.marked = new Set();
    this.selectedId = entry ? entry.id : null;
    this.values = entry ? formValues(this.fields, entry.data) : {};
    this.dirty = false;
    this.touched = new Set();
    this.status = '';
  }

  edit(key: string, value: FormValue) {
    this.values[key] = value;
    this.touched.add(key);
    this.dirty = true;
    if (this.marked.has(key)) this.marked = new Set([...this.marked].filter((k) => k !== key));
  }

  #refused(e: unknown) {
    this.status = message(e);
    if (e instanceof DataFileError && e.key !== null) this.marked = new Set([...this.marked, e.key]);
  }

  /// The entry's file read again, with the same shape; a sentence when it is no data any more.
  async #reread(entry: ListedEntry): Promise<DataFile> {
    const text = await this.#read(entry.file.path);
    const again = parseDataFile(entry.file.path, text, entry.file.shape === 'single' ? entry.id : undefined, true);
    if (!again || again.shape !== entry.file.shape) throw new DataFileError('The file has changed and can no longer be read as data.');
    return again;
  }

  async #written(path: string, text: string, reopen: string | null, status: string) {
    await saveDataFile(path, text);
    await refreshKnownIds().catch((e) => console.error('reading the data ids again failed', e));
    await this.load();
    this.#fill(reopen !== null && this.entries.some((e) => e.id === reopen) ? reopen : null);
    this.status = status;
  }

  async save(): Promise<void> {
    const entry = this.selected;
    if (!entry || !this.dirty || this.saving) return;
    this.saving = true;
    try {
      if (this.draft) {
        const data = buildEntryData(this.fields, this.draft.data, this.values, this.touched);
        await this.#addWritten(this.draft.id, data);
        return;
      }
      const file = await this.#reread(entry);
      const now = file.entries.find((e) => e.id === entry.id);
      if (!now) throw new DataFileError(`${entry.id} is no longer in the file. It may have been renamed or removed elsewhere.`);
      const text = writeEntry(file, entry.id, buildEntryData(this.fields, now.data, this.values, this.touched));
      if (text === file.text) {
        this.dirty = false;
        this.status = 'Nothing changed.';
        return;
      }
      await this.#written(file.path, text, entry.id, `Saved ${entry.id}.`);
    } catch (e) {
      this.#refused(e);
    } finally {
      this.saving = false;
    }
  }

  async remove(): Promise<void> {
    const entry = this.selected;
    if (!entry || entry.file.shape === 'single') return;
    const sure = await confirm(
      `Delete ${entry.id} from ${this.source.name}? Pages that reference it will fail to build until they no longer do.`,
      { title: 'Delete entry', okLabel: 'Delete', danger: true },
    );
    if (!sure) return;
    try {
      const file = await this.#reread(entry);
      await this.#written(file.path, removeEntry(file, entry.id), null, `Deleted ${entry.id}.`);
    } catch (e) {
      this.status = message(e);
    }
  }

  async add(): Promise<void> {
    if (!this.canAdd) return;
    const answer = await prompt(`New entry in ${this.source.name}`, {
      okLabel: 'Add',
      detail: 'Its id, which is what other pages use to reference it.',
    });
    const id = answer?.trim() ?? '';
    if (id === '') return;
    const fields = this.fields;
    const data = newEntryData(fields);
    const missing = missingRequired(fields, data);
    try {
      if (missing.length === 0) {
        await this.#addWritten(id, data);
        return;
      }
      // Written now, the entry would break the site's build: it stays open in the form, its
      // empty required fields marked, and Save adds it once they hold values.
      if (this.files[0].entries.some((e) => e.id === id)) throw new DataFileError(`An entry "${id}" already exists.`);
      this.#fill(null);
      this.draft = { id, data };
      this.values = formValues(fields, data);
      this.dirty = true;
      this.marked = new Set(missing);
      this.status = `${missing[0]} is required.`;
    } catch (e) {
      this.status = message(e);
    }
  }

  async #addWritten(id: string, data: EntryData) {
    const listed = this.files[0];
    const text = await this.#read(listed.path);
    const file = parseDataFile(listed.path, text, undefined, true);
    if (!file) throw new DataFileError('The file has changed and can no longer be read as data.');
    await this.#written(file.path, addEntry(file, id, data), id, `Added ${id}.`);
  }
}
