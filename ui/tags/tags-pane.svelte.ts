// The tags pane: every tag of the project with its count, a filter, and renaming, merging or
// removing a tag across all notes. One instance lives while the pane is shown.

import { listTags, renameTag, type TagCount } from '../core/client';
import { relativeTo } from '../core/paths';
import { app } from '../core/state.svelte';
import { saveAllDirty } from '../vault/entries';
import { refreshIndex } from '../vault/open';
import { reloadChangedTabs } from '../vault/outside';

export const SUCCESS_MS = 4000;

export type TagQuestion = { kind: 'remove'; from: string; count: number } | { kind: 'merge'; from: string; to: string; count: number };

const collator = new Intl.Collator();
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const files = (n: number) => (n === 1 ? 'file' : 'files');

/// The tags a filter leaves, by count (highest first), ties in the locale's order. The filter is
/// trimmed, lower-cased and loses one leading "#".
export function shownTags(tags: readonly TagCount[], filter: string): TagCount[] {
  const f = filter.trim().toLowerCase().replace(/^#/, '');
  const kept = f === '' ? [...tags] : tags.filter((t) => t.tag.toLowerCase().includes(f));
  return kept.sort((a, b) => b.count - a.count || collator.compare(a.tag, b.tag));
}

export class TagsPaneState {
  loading = $state(true);
  loadError = $state('');
  tags = $state.raw<TagCount[]>([]);
  filter = $state('');
  editing = $state<string | null>(null);
  editValue = $state('');
  confirm = $state.raw<TagQuestion | null>(null);
  busy = $state(false);
  actionError = $state('');
  success = $state('');
  shown = $derived(shownTags(this.tags, this.filter));
  #successTimer: ReturnType<typeof setTimeout> | null = null;
  #ticket = 0;

  async load(): Promise<void> {
    const vault = app.contentRoot;
    const ticket = ++this.#ticket;
    if (vault === null) {
      this.tags = [];
      this.loading = false;
      return;
    }
    this.loading = true;
    this.loadError = '';
    try {
      const tags = await listTags(vault);
      if (ticket === this.#ticket) this.tags = tags;
    } catch (e) {
      if (ticket === this.#ticket) this.loadError = message(e);
    } finally {
      if (ticket === this.#ticket) this.loading = false;
    }
  }

  startEditing(tag: string) {
    if (this.busy) return;
    this.editing = tag;
    this.editValue = tag;
    this.confirm = null;
    this.actionError = '';
  }

  cancel() {
    this.editing = null;
    this.editValue = '';
    this.confirm = null;
    this.actionError = '';
  }

  /// Applies the rename field: unchanged ends editing, empty asks to remove, another listed tag
  /// (ignoring case) asks to merge, anything else renames at once.
  async apply(): Promise<void> {
    const from = this.editing;
    if (this.busy || from === null) return;
    const to = this.editValue.trim().replace(/^#+/, '');
    if (to === from) {
      this.cancel();
      return;
    }
    const count = this.tags.find((t) => t.tag === from)?.count ?? 0;
    if (to === '') {
      this.confirm = { kind: 'remove', from, count };
      return;
    }
    const other = this.tags.find((t) => t.tag !== from && t.tag.toLowerCase() === to.toLowerCase());
    if (other) {
      this.confirm = { kind: 'merge', from, to: other.tag, count };
      return;
    }
    await this.run(from, to, 'rename');
  }

  /// Carries out the pending question's answer.
  async confirmed(): Promise<void> {
    const q = this.confirm;
    if (!q || this.busy) return;
    if (q.kind === 'remove') await this.run(q.from, '', 'remove');
    else await this.run(q.from, q.to, 'merge');
  }

  async run(from: string, to: string, kind: 'rename' | 'merge' | 'remove'): Promise<void> {
    const vault = app.contentRoot;
    if (vault === null) return;
    this.busy = true;
    this.actionError = '';
    try {
      await saveAllDirty().catch(() => {});
      const answer = await renameTag(vault, from, to);
      const changed = answer?.changed ?? [];
      if (changed.length > 0) await reloadChangedTabs(changed);
      const n = changed.length;
      this.showSuccess(
        kind === 'remove'
          ? `Removed #${from} from ${n} ${files(n)}`
          : kind === 'merge'
            ? `Merged into #${to} in ${n} ${files(n)}`
            : `Renamed in ${n} ${files(n)}`,
      );
      // Notes another program kept locked, and folders deeper than the walks go, keep the old tag.
      const skipped = answer?.skipped ?? [];
      if (skipped.length > 0)
        this.actionError = `Not changed, as Wexa could not reach them: ${skipped.map((p) => relativeTo(p, vault) ?? p).join(', ')}.`;
      this.editing = null;
      this.editValue = '';
      this.confirm = null;
      void this.load();
      void refreshIndex().catch(() => {});
    } catch (e) {
      this.actionError = message(e);
      this.confirm = null;
    } finally {
      this.busy = false;
    }
  }

  showSuccess(text: string) {
    if (this.#successTimer !== null) clearTimeout(this.#successTimer);
    this.success = text;
    this.#successTimer = setTimeout(() => {
      this.success = '';
      this.#successTimer = null;
    }, SUCCESS_MS);
  }

  /// The pane went away: no timer outlives it.
  dispose() {
    if (this.#successTimer !== null) clearTimeout(this.#successTimer);
    this.#successTimer = null;
    this.#ticket++;
  }
}

/// The question a confirmation asks.
export function questionText(q: TagQuestion): string {
  return q.kind === 'merge' ? `Merge #${q.from} into #${q.to}?` : `Remove #${q.from} from ${q.count} ${files(q.count)}?`;
}
