import type { Compartment, EditorState, StateEffect } from '@codemirror/state';
import { samePath } from '../../core/paths';
import type { FileContext } from '../file-context';

/// The editor's per-file records, all keyed by the path exactly as the tab holds it.
export class EditorFiles {
  /// The file's state while it is not in the view (the view's copy is stored on park or switch).
  readonly states = new Map<string, EditorState>();
  /// The last text known to be on disk, with LF line breaks.
  readonly saved = new Map<string, string>();
  /// The view's scroll snapshot last taken for the file. Survives `clear`.
  readonly scroll = new Map<string, StateEffect<unknown>>();
  /// The compartment holding the file's live-preview stack; Markdown files only.
  readonly livePreview = new Map<string, Compartment>();
  readonly contexts = new Map<string, FileContext>();
  /// Files the user put in source mode.
  readonly sourceMode = new Set<string>();
  /// Files whose text on disk uses CR LF.
  readonly crlf = new Set<string>();

  /// The stored key for a path: the exact string, else the first stored path that is the same
  /// path written differently; null when the path has no records.
  resolve(path: string): string | null {
    if (this.states.has(path) || this.saved.has(path)) return path;
    for (const key of this.states.keys()) if (samePath(key, path)) return key;
    for (const key of this.saved.keys()) if (samePath(key, path)) return key;
    return null;
  }

  context(path: string): FileContext {
    let ctx = this.contexts.get(path);
    if (!ctx) this.contexts.set(path, (ctx = { path }));
    return ctx;
  }

  /// Moves every record of `from` to `to`, keeping each map's order; the file context is
  /// renamed in place, so extensions holding it see the new path.
  rename(from: string, to: string) {
    const ctx = this.contexts.get(from);
    if (ctx) ctx.path = to;
    for (const map of [this.states, this.saved, this.scroll, this.livePreview, this.contexts] as Map<string, unknown>[])
      rekeyMap(map, from, to);
    for (const set of [this.sourceMode, this.crlf]) rekeySet(set, from, to);
  }

  forget(path: string) {
    for (const map of [this.states, this.saved, this.scroll, this.livePreview, this.contexts] as Map<string, unknown>[])
      map.delete(path);
    this.sourceMode.delete(path);
    this.crlf.delete(path);
  }

  /// Empties everything but the scroll snapshots.
  clear() {
    for (const map of [this.states, this.saved, this.livePreview, this.contexts] as Map<string, unknown>[]) map.clear();
    this.sourceMode.clear();
    this.crlf.clear();
  }
}

function rekeyMap<V>(map: Map<string, V>, from: string, to: string) {
  if (!map.has(from)) {
    map.delete(to);
    return;
  }
  const entries = [...map];
  map.clear();
  for (const [k, v] of entries) if (k !== to) map.set(k === from ? to : k, v);
}

function rekeySet(set: Set<string>, from: string, to: string) {
  const had = set.delete(from);
  set.delete(to);
  if (had) set.add(to);
}
