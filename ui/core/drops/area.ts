// The one place files from outside can be dropped: the editor pane's host element, which the
// pane registers while it is mounted. Its rectangle is measured at the first drag event and
// forgotten after each drop or leave, so a drag pays for one layout read.

let host: HTMLElement | null = null;
let rect: DOMRect | null = null;

const HIGHLIGHT = 'is-drop-target';

/// Registers the element that takes drops (registering again replaces it); answers the removal.
export function registerDropArea(el: HTMLElement): () => void {
  host?.classList.remove(HIGHLIGHT);
  host = el;
  rect = null;
  return () => {
    if (host !== el) return;
    el.classList.remove(HIGHLIGHT);
    host = null;
    rect = null;
  };
}

export const dropArea = (): HTMLElement | null => host;

/// Whether the point, in CSS pixels of the page, lies inside the drop area.
export function insideDropArea(x: number, y: number): boolean {
  if (!host) return false;
  rect ??= host.getBoundingClientRect();
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

/// A drag moved to the point: the area is marked while the point lies inside it.
export function dragOver(x: number, y: number) {
  host?.classList.toggle(HIGHLIGHT, insideDropArea(x, y));
}

/// The drag left the window or dropped: the mark goes and the rectangle is measured anew next time.
export function dragEnded() {
  host?.classList.remove(HIGHLIGHT);
  rect = null;
}
