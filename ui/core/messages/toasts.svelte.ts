// Short notices in the top right corner. Every status sentence of the app state also arrives
// here (the app root raises it), with a kind read from its words.

export type ToastKind = 'info' | 'success' | 'warn' | 'error';

export type Toast = { id: number; kind: ToastKind; text: string; ttl: number };

/// Default lifetime per kind in milliseconds; 0 stays until dismissed.
export const TOAST_TTL: Record<ToastKind, number> = { info: 4000, success: 3500, warn: 7000, error: 0 };

class ToastStore {
  /// Visible notices, oldest first.
  items = $state.raw<Toast[]>([]);
  #next = 1;

  raise(text: string, kind: ToastKind = 'info', ttl?: number): number {
    const trimmed = text.trim();
    if (trimmed === '') return 0;
    // The same message again replaces the old one, so a repeated sentence shows once, freshly timed.
    const twin = this.items.find((t) => t.text === trimmed && t.kind === kind);
    if (twin) this.dismiss(twin.id);
    const id = this.#next++;
    const life = ttl ?? TOAST_TTL[kind];
    this.items = [...this.items, { id, kind, text: trimmed, ttl: life }];
    if (life > 0) setTimeout(() => this.dismiss(id), life);
    return id;
  }

  dismiss(id: number) {
    if (this.items.some((t) => t.id === id)) this.items = this.items.filter((t) => t.id !== id);
  }
}

export const toastStore = new ToastStore();

/// Raises a notice; answers its id, or 0 when the text is blank.
export function raiseToast(text: string, kind: ToastKind = 'info', ttl?: number): number {
  return toastStore.raise(text, kind, ttl);
}

/// Removes a notice; an id that is not shown does nothing.
export function dismissToast(id: number) {
  toastStore.dismiss(id);
}

const KIND_WORDS: [ToastKind, string[]][] = [
  ['error', ['failed', 'could not', 'cannot', 'error', 'denied', 'invalid', 'unable']],
  ['warn', ['no ', 'nothing', 'skipped', 'already', 'needs', 'first']],
  ['success', ['saved', 'copied', 'updated', 'moved', 'downloaded', 'created', 'opened', 'set ', 'recovered', 'restored']],
];

const WORD_CHAR = /[\p{L}\p{N}]/u;

// A plain substring test would read "Unsaved changes" as saved and "Reset the zoom" as set:
// a word only counts where a word starts.
function hasWordAtStart(text: string, word: string): boolean {
  for (let i = text.indexOf(word); i >= 0; i = text.indexOf(word, i + 1)) {
    if (i === 0 || !WORD_CHAR.test(text[i - 1])) return true;
  }
  return false;
}

/// The notice kind a status sentence reads as.
export function toastKindFor(status: string): ToastKind {
  const text = status.toLowerCase();
  for (const [kind, words] of KIND_WORDS) if (words.some((w) => hasWordAtStart(text, w))) return kind;
  return 'info';
}
