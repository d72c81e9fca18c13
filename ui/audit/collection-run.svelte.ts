// The collection dashboard's SEO run: one run at a time, each numbered, so that a run overtaken
// by a type switch stops at its next entry and its progress and result are never shown.

import { explain_fs_error } from '../core/messages/file-errors';
import { app, clearStatusAfter, type AppState, type NoteEntry } from '../core/state.svelte';
import { siteTitleParts } from './page-title';
import type { CollectionDefinition } from '../project/entries';
import { auditCollection, type CollectionAudit } from './collection-audit';
import { seoThresholds } from './thresholds';

export type RunContext = {
  contentRoot: string | null;
  notes: readonly NoteEntry[];
  type: CollectionDefinition | null;
  types: readonly CollectionDefinition[];
};

export type Progress = { done: number; total: number };

/// What the dashboard shows now, from the app state.
export function dashboardRunContext(state: AppState = app): RunContext {
  const types = state.contentTypes as unknown as CollectionDefinition[];
  return {
    contentRoot: state.contentRoot,
    notes: state.notesIndex,
    type: types.find((t) => t.id === state.dashTypeId) ?? null,
    types,
  };
}

const STATUS_MS = 5000;

export class CollectionSeoRun {
  open = $state(false);
  result = $state.raw<CollectionAudit | null>(null);
  running = $state(false);
  progress = $state.raw<Progress | null>(null);
  publishedOnly = $state(false);
  #run = 0;
  #context: () => RunContext;
  #state: AppState;

  #audit: typeof auditCollection;

  constructor(context: () => RunContext = () => dashboardRunContext(), state: AppState = app, audit: typeof auditCollection = auditCollection) {
    this.#context = context;
    this.#state = state;
    this.#audit = audit;
  }

  /// The dashboard's "SEO" button: opens the view (running an audit when there is no result),
  /// or closes it.
  press() {
    if (this.open) {
      this.open = false;
      return;
    }
    this.open = true;
    if (!this.result && !this.running) void this.start();
  }

  close() {
    this.open = false;
  }

  async start(): Promise<void> {
    const { contentRoot, notes, type, types } = this.#context();
    if (!type || contentRoot === null || this.running) return;
    const run = ++this.#run;
    this.running = true;
    this.progress = { done: 0, total: 0 };
    try {
      const result = await this.#audit(contentRoot, notes, type, types, {
        publishedOnly: this.publishedOnly,
        thresholds: seoThresholds(),
        titleParts: siteTitleParts(this.#state),
        onProgress: (done, total) => {
          if (run === this.#run) this.progress = { done, total };
        },
        cancelled: () => run !== this.#run,
      });
      if (run === this.#run) this.result = result;
    } catch (e) {
      if (run === this.#run) {
        this.#state.status = `SEO audit failed: ${explain_fs_error(e)}`;
        clearStatusAfter(STATUS_MS, this.#state);
      }
    } finally {
      if (run === this.#run) this.running = false;
    }
  }

  /// Another content type was chosen: the running audit is dropped and its result forgotten.
  typeChanged() {
    this.#run++;
    this.result = null;
    this.progress = null;
    this.running = false;
  }

  /// Stores the choice; starts a run unless one is going (that one keeps its own choice).
  togglePublishedOnly(on: boolean) {
    this.publishedOnly = on;
    if (!this.running) void this.start();
  }
}
