// One properties panel: the rows read from a note's front-matter block, the edits made in them,
// and the block written back after every committed change. The panel never touches the editor
// itself; it hands the entries to its writer (the editor block), which makes one change of them.

import type { FrontmatterEntry } from '../core/text/frontmatter-patch';
import type { SchemaField } from '../project/json-schema';
import type { KnownKey } from './known';
import {
  convertValue,
  fits,
  isEmptyFrontmatterValue,
  fixedTypeOf,
  shownTypeOf,
  typeLabel,
  type PropertyType,
  type ShownType,
  type TypeRegistry,
} from '../project/property-types';

/// `unwritten`: a row left empty whose field the schema makes optional; the block leaves its key
/// out (Astro reads an empty value as null, which such a field refuses or turns into a made-up
/// value) until a value is given.
export type PanelRow = { id: number; key: string; value: unknown; written?: string; unwritten?: boolean };

/// The slug row: the page's slug, its address, and the block key that holds it (null when the
/// slug comes from the file name).
export type SlugInfo = { slug: string; address: string; field: string | null };

export type ConfirmAsk = (message: string, options: { title: string; okLabel: string; danger: boolean }) => Promise<boolean>;

/// What a panel asks of its host: schema, registry, what other notes hold, and the dialogs.
export interface PropertiesContext {
  readonly path: string;
  schemaField(key: string): SchemaField | null;
  registry(): TypeRegistry;
  setType(key: string, type: PropertyType | null): boolean;
  knownKeys(): KnownKey[];
  knownValues(key: string): string[];
  knownTags(): string[];
  dangling(key: string, value: unknown): string[];
  /// The one-value check, only while the schema is synced and current.
  valueProblem(key: string, value: unknown): string | null;
  slugInfo(frontmatter: Record<string, unknown>): SlugInfo | null;
  /// Renames the note's file by a new slug; null until that operation exists.
  renameBySlug: ((slug: string) => Promise<void>) | null;
  confirm: ConfirmAsk;
  dateFormat(): string;
  /// Saves an image for a key; null until an image saver is registered.
  imageSaver(): ImageSaver | null;
  /// The preview address of an image value, null when the row shows none; `missing` when the
  /// path names no file.
  imagePreview?(key: string, value: unknown): Promise<{ url: string | null; missing: boolean }> | null;
}

export type SavedImage = { link: string; description?: string; descriptionKey?: string };
/// Stores an image for a field: a file, or the path of one on disk.
export type ImageSaver = (key: string, file: File | string) => Promise<SavedImage | null>;

/// Natural types that had to replace a type the value did not fit, by lower-cased key; kept for
/// as long as the UI runs.
const rememberedTypes = new Map<string, PropertyType>();

export const NOTICE_MS = 2500;
export const FLASH_MS = 2000;

let nextId = 1;

export type Notice = { at: number | 'slug' | 'add'; part: 'key' | 'value'; text: string };

export class PropertiesPanel {
  rows = $state.raw<PanelRow[]>([]);
  invalid = $state(false);
  collapsed = $state(false);
  slug = $state.raw<SlugInfo | null>(null);
  notice = $state.raw<Notice | null>(null);
  flashing = $state<string | null>(null);
  /// Bumped when outside facts (schema, registry) change, so rows redraw their hints.
  epoch = $state(0);
  readonly ctx: PropertiesContext;
  /// The element holding the panel, for focus questions.
  root: HTMLElement | null = null;

  #yaml: string | null = null;
  #entries: FrontmatterEntry[] = [];
  #hidden: { key: string; value: unknown; index: number }[] = [];
  #writer: (entries: FrontmatterEntry[] | null) => void;
  #noticeTimer: ReturnType<typeof setTimeout> | null = null;
  #flashTimer: ReturnType<typeof setTimeout> | null = null;
  #refreshWaiting = false;

  constructor(ctx: PropertiesContext, writer: (entries: FrontmatterEntry[] | null) => void) {
    this.ctx = ctx;
    this.#writer = writer;
  }

  // -------------------------------------------------------------------------------------------
  // Reading

  /// Takes the block body (null: no block) and its parsed entries (null: it does not parse to a
  /// mapping). The same text as last time changes nothing.
  fromDocument(yaml: string | null, entries: FrontmatterEntry[] | null, force = false) {
    if (!force && yaml === this.#yaml) return;
    this.#yaml = yaml;
    this.invalid = yaml !== null && entries === null;
    this.#entries = entries ?? [];
    this.#apply(this.isTyping());
  }

  /// Redraws from the last block text (after the schemas or the registry changed); while the
  /// user types in the panel it waits for the focus to leave.
  refresh() {
    if (this.isTyping()) {
      this.#refreshWaiting = true;
      return;
    }
    this.#refreshWaiting = false;
    this.#apply(false);
    this.epoch++;
  }

  /// The focus left the panel: a waiting refresh runs, and blank rows go.
  focusLeft() {
    if (this.#refreshWaiting) this.refresh();
  }

  isTyping(): boolean {
    const el = typeof document === 'undefined' ? null : document.activeElement;
    if (!this.root || !(el instanceof HTMLElement) || !this.root.contains(el)) return false;
    if (el instanceof HTMLTextAreaElement || el.isContentEditable) return true;
    return el instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'date', 'datetime-local'].includes(el.type);
  }

  #focusedRowId(): number | null {
    const el = typeof document === 'undefined' ? null : document.activeElement;
    const field = el instanceof HTMLElement ? el.closest<HTMLElement>('.wx-fm-field[data-row-id]') : null;
    return field && this.root?.contains(field) ? Number(field.dataset.rowId) : null;
  }

  #apply(merge: boolean) {
    const fm: Record<string, unknown> = {};
    for (const e of this.#entries) fm[e.key] = e.value;
    const slug = this.ctx.slugInfo(fm);
    this.#hidden = [];
    const shown: FrontmatterEntry[] = [];
    this.#entries.forEach((e, index) => {
      if (slug?.field != null && e.key.toLowerCase() === slug.field.toLowerCase()) this.#hidden.push({ key: e.key, value: e.value, index });
      else shown.push(e);
    });
    this.slug = slug;
    const old = new Map(this.rows.filter((r) => r.key.trim() !== '').map((r) => [r.key, r]));
    const focused = merge ? this.#focusedRowId() : null;
    const next: PanelRow[] = shown.map((e) => {
      const had = old.get(e.key);
      if (had) {
        old.delete(e.key);
        if (!sameValue(had.value, e.value)) return { id: had.id, key: e.key, value: e.value };
        return had;
      }
      return { id: nextId++, key: e.key, value: e.value };
    });
    // Rows being edited survive: a blank new row, an empty optional one the block leaves out, and
    // (while typing) the focused row whose key another program removed.
    const inBlock = new Set(shown.map((e) => e.key.toLowerCase()));
    for (const r of this.rows) {
      if (r.key.trim() === '' || (r.unwritten && !inBlock.has(r.key.toLowerCase())) || (focused !== null && r.id === focused && old.has(r.key)))
        next.push(r);
    }
    this.rows = next;
  }

  // -------------------------------------------------------------------------------------------
  // Types

  shownType(row: PanelRow): ShownType {
    const lower = row.key.trim().toLowerCase();
    const shown = shownTypeOf(row.value, row.key, this.ctx.schemaField(row.key), this.ctx.registry(), rememberedTypes.get(lower) ?? null);
    if (shown.remember && lower !== '') rememberedTypes.set(lower, shown.remember);
    return shown;
  }

  /// Sets the shown type of a key: the current one changes nothing; a value that does not fit
  /// the new type is adapted after the user agrees.
  async chooseType(rowId: number, type: PropertyType | null) {
    const row = this.rows.find((r) => r.id === rowId);
    if (!row || fixedTypeOf(row.key) !== null) return;
    const shown = this.shownType(row);
    if (type === shown.assigned) return;
    const present = row.value !== undefined && row.value !== null;
    if (type !== null && present && !fits(row.value, type)) {
      const label = typeLabel(type);
      const yes = await this.ctx.confirm(
        `Your ${typeLabel(shown.type)} value does not fit ${label} and will be adapted to it, which can change or clear it.`,
        { title: `Display as ${label}?`, okLabel: `Display as ${label}`, danger: true },
      );
      if (!yes) return;
      this.ctx.setType(row.key, type);
      this.#set(rowId, { value: convertValue(row.value, type), written: undefined });
      this.commit();
    } else this.ctx.setType(row.key, type);
    this.epoch++;
  }

  // -------------------------------------------------------------------------------------------
  // Edits

  #set(rowId: number, patch: Partial<PanelRow>) {
    this.rows = this.rows.map((r) => (r.id === rowId ? { ...r, ...patch } : r));
  }

  /// Whether an empty value of the key leaves its line out: its schema field is optional and
  /// takes no null.
  #leftOutWhenEmpty(key: string, value: unknown): boolean {
    if (!isEmptyFrontmatterValue(value)) return false;
    const field = key.trim() === '' ? null : this.ctx.schemaField(key);
    return !!field && !field.required && !field.nullable && !field.loose;
  }

  /// A value committed in a row's editor; `written` is the YAML form of a picked date.
  setValue(rowId: number, value: unknown, written?: string) {
    const row = this.rows.find((r) => r.id === rowId);
    if (!row) return;
    const unwritten = this.#leftOutWhenEmpty(row.key, value);
    if (sameValue(row.value, value) && row.written === written && !!row.unwritten === unwritten) return;
    this.#set(rowId, { value, written, unwritten });
    this.commit();
  }

  /// Sets a key's value, adding a row for it when missing (a description beside an image).
  setKeyValue(key: string, value: unknown) {
    const lower = key.toLowerCase();
    const row = this.rows.find((r) => r.key.toLowerCase() === lower);
    if (row) this.#set(row.id, { value, written: undefined });
    else this.rows = [...this.rows.filter((r) => r.key.trim() !== ''), { id: nextId++, key, value }, ...this.rows.filter((r) => r.key.trim() === '')];
    this.commit();
  }

  /// Commits a key edit. Answers the notice shown for a refused key, or null.
  renameKey(rowId: number, typed: string): string | null {
    const row = this.rows.find((r) => r.id === rowId);
    if (!row) return null;
    const key = typed.trim();
    if (key === row.key) return null;
    if (key === '') {
      if (row.key === '') return null;
      this.showNotice({ at: rowId, part: 'key', text: 'Field name cannot be empty.' });
      return 'Field name cannot be empty.';
    }
    const lower = key.toLowerCase();
    const other =
      this.rows.find((r) => r.id !== rowId && r.key.toLowerCase() === lower) ??
      this.#hidden.find((h) => h.key.toLowerCase() === lower);
    if (other) {
      if ('id' in other) this.flash(other.key);
      this.showNotice({ at: rowId, part: 'key', text: 'Field already exists' });
      return 'Field already exists';
    }
    this.#set(rowId, { key, unwritten: this.#leftOutWhenEmpty(key, row.value) });
    this.commit();
    return null;
  }

  /// Adds an empty row at the end (opening the panel) and answers its id.
  addRow(): number {
    this.collapsed = false;
    const id = nextId++;
    this.rows = [...this.rows, { id, key: '', value: null }];
    return id;
  }

  /// Drops a row whose key is still blank, or that the block leaves out.
  dropBlank(rowId: number) {
    const row = this.rows.find((r) => r.id === rowId);
    if (row && (row.key.trim() === '' || row.unwritten)) this.rows = this.rows.filter((r) => r.id !== rowId);
  }

  removeRow(rowId: number) {
    const row = this.rows.find((r) => r.id === rowId);
    if (!row) return;
    this.rows = this.rows.filter((r) => r.id !== rowId);
    if (row.key.trim() !== '') this.commit();
  }

  /// Sets the slug: through the slug key when the note has one, else by renaming the file.
  /// Answers the error sentence of a failed rename, or null.
  async setSlug(slug: string): Promise<string | null> {
    const info = this.slug;
    if (!info) return null;
    const text = slug.trim();
    if (text === '' || text === info.slug) return null;
    if (info.field !== null) {
      const h = this.#hidden.find((x) => x.key.toLowerCase() === info.field!.toLowerCase());
      if (h) h.value = text;
      this.commit();
      return null;
    }
    if (!this.ctx.renameBySlug) return 'Could not rename';
    try {
      await this.ctx.renameBySlug(text);
      return null;
    } catch (e) {
      return (e instanceof Error ? e.message : String(e ?? '')) || 'Could not rename';
    }
  }

  /// The entries the block holds now: rows with keys, with the hidden slug entries at their
  /// old places.
  entries(): FrontmatterEntry[] {
    const out: FrontmatterEntry[] = this.rows
      .filter((r) => r.key.trim() !== '' && !r.unwritten)
      .map((r) => (r.written !== undefined ? { key: r.key, value: r.value ?? null, written: r.written } : { key: r.key, value: r.value ?? null }));
    for (const h of this.#hidden) out.splice(Math.min(h.index, out.length), 0, { key: h.key, value: h.value ?? null });
    return out;
  }

  /// Writes the block from the rows (removing it when none is left).
  commit() {
    const entries = this.entries();
    // A date's written form is for one write; the value carries on.
    if (this.rows.some((r) => r.written !== undefined)) this.rows = this.rows.map((r) => (r.written === undefined ? r : { ...r, written: undefined }));
    this.#writer(entries.length > 0 ? entries : null);
  }

  /// Tells the panel which text its write produced, so reading it back changes nothing.
  wrote(yaml: string | null, entries: FrontmatterEntry[] | null) {
    this.#yaml = yaml;
    this.#entries = entries ?? [];
    const fm: Record<string, unknown> = {};
    for (const e of this.#entries) fm[e.key] = e.value;
    this.slug = this.ctx.slugInfo(fm);
  }

  // -------------------------------------------------------------------------------------------
  // Notices and flashes

  showNotice(notice: Notice) {
    if (this.#noticeTimer) clearTimeout(this.#noticeTimer);
    this.notice = notice;
    this.#noticeTimer = setTimeout(() => {
      this.notice = null;
      this.#noticeTimer = null;
    }, NOTICE_MS);
  }

  flash(key: string) {
    if (this.#flashTimer) clearTimeout(this.#flashTimer);
    this.flashing = key;
    this.#flashTimer = setTimeout(() => {
      this.flashing = null;
      this.#flashTimer = null;
    }, FLASH_MS);
  }

  /// Keys of other rows, lower-cased, for the key suggestions.
  usedKeys(except: number): Set<string> {
    return new Set([...this.rows.filter((r) => r.id !== except).map((r) => r.key.toLowerCase()), ...this.#hidden.map((h) => h.key.toLowerCase())]);
  }

  destroy() {
    if (this.#noticeTimer) clearTimeout(this.#noticeTimer);
    if (this.#flashTimer) clearTimeout(this.#flashTimer);
  }
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  try {
    return JSON.stringify(a) === JSON.stringify(b);
  } catch {
    return false;
  }
}

/// Forgets the remembered natural types (tests).
export function forgetRememberedTypes() {
  rememberedTypes.clear();
}
