import { samePath } from '../../core/paths';

/// The one pending autosave of the window: a path and a timer. While an input method composes,
/// a due save waits in 300 ms steps so it never writes half a word.
export class Autosave {
  #pending: string | null = null;
  #timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly composing: () => boolean,
    private readonly fire: (path: string) => void,
  ) {}

  get pending(): string | null {
    return this.#pending;
  }

  arm(path: string, ms: number) {
    this.cancel();
    this.#pending = path;
    this.#timer = setTimeout(() => this.#due(), ms);
  }

  cancel() {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    this.#pending = null;
  }

  /// Cancels only when the pending save is for this path.
  cancelFor(path: string) {
    if (this.#pending !== null && (this.#pending === path || samePath(this.#pending, path))) this.cancel();
  }

  /// A renamed file's pending save follows it.
  rename(from: string, to: string) {
    if (this.#pending === from) this.#pending = to;
  }

  #due() {
    if (this.composing()) {
      this.#timer = setTimeout(() => this.#due(), 300);
      return;
    }
    const path = this.#pending;
    this.#timer = null;
    this.#pending = null;
    if (path !== null) this.fire(path);
  }
}
