// A popup to choose one icon of the full Phosphor set: a search field, a grid and "Use default".
// The set loads on first use, once for every caller.

type IconSet = { PHOSPHOR_ICONS: Record<string, string>; PHOSPHOR_NAMES: string[] };

let iconSet: IconSet | null = null;
let iconLoad: Promise<void> | null = null;
let importSet: () => Promise<IconSet> = () => import('./icon-set');

/// Replaces the set's loader (a test page makes it fail).
export function setIconSetLoader(loader: () => Promise<IconSet>) {
  importSet = loader;
  iconLoad = null;
  iconSet = null;
}

/// Resolves when the icon set is in memory; one load is shared by every caller.
export function loadIconSet(): Promise<void> {
  iconLoad ??= importSet().then(
    (set) => {
      iconSet = set;
    },
    (e) => {
      iconLoad = null;
      throw e;
    },
  );
  return iconLoad;
}

/// The SVG markup of an icon, or null before the set is loaded or for an unknown name.
export function iconMarkup(name: string): string | null {
  return iconSet?.PHOSPHOR_ICONS[name] ?? null;
}

export type IconPickerOptions = { anchor: Element; current: string | null; onPick: (name: string | null) => void };

const STYLE_ID = 'wx-icon-picker-style';
const STYLE = `
.wx-icon-picker{position:fixed;z-index:60;width:20rem;max-height:22rem;display:flex;flex-direction:column;background:var(--bg-1);border:1px solid var(--border);border-radius:var(--radius-2,8px);box-shadow:0 12px 32px rgb(0 0 0 / 38%);overflow:hidden}
.wx-icon-picker-search{margin:8px;padding:6px 8px;font-size:13px;color:var(--text);background:var(--bg-2);border:1px solid var(--border-soft,var(--border));border-radius:6px;outline:none}
.wx-icon-picker-search:focus{border-color:var(--accent)}
.wx-icon-picker-grid{overflow-y:auto;display:grid;grid-template-columns:repeat(8,1fr);gap:2px;padding:0 8px 8px}
.wx-icon-picker-note{font-size:12px;color:var(--text-faint);padding:4px 10px 10px}
.wx-icon-picker-foot{display:flex;justify-content:flex-end;padding:6px 8px;border-top:1px solid var(--border-soft)}
.wx-icon-picker-reset{font-size:12px;color:var(--text-dim);background:transparent;border:0;border-radius:5px;padding:4px 8px;cursor:pointer}
.wx-icon-picker-reset:hover{background:var(--bg-hover);color:var(--text)}
.wx-icon-picker-cell{aspect-ratio:1;display:flex;align-items:center;justify-content:center;border-radius:5px;color:var(--text-dim);background:transparent;border:0;padding:0;cursor:pointer}
.wx-icon-picker-cell:hover{background:var(--bg-hover);color:var(--text)}
.wx-icon-picker-cell.is-current{color:var(--accent);background:var(--bg-hover)}
`;

const SVG_NS = 'http://www.w3.org/2000/svg';

function cell(name: string, markup: string, current: boolean, pick: () => void): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = current ? 'wx-icon-picker-cell is-current' : 'wx-icon-picker-cell';
  button.title = name;
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 256 256');
  svg.setAttribute('width', '17');
  svg.setAttribute('height', '17');
  svg.setAttribute('fill', 'currentColor');
  svg.setAttribute('aria-hidden', 'true');
  // The markup is the icon package's own, bundled at build time.
  svg.innerHTML = markup;
  button.append(svg);
  button.addEventListener('click', pick);
  return button;
}

/// Opens the picker beside `anchor`; the choice comes through `onPick` (null: "Use default").
export function openIconPicker({ anchor, current, onPick }: IconPickerOptions): void {
  if (!document.getElementById(STYLE_ID)) {
    const style = document.createElement('style');
    style.id = STYLE_ID;
    style.textContent = STYLE;
    document.head.append(style);
  }
  const popup = document.createElement('div');
  popup.className = 'wx-icon-picker';
  const search = document.createElement('input');
  search.type = 'text';
  search.className = 'wx-icon-picker-search';
  search.placeholder = 'Search icons';
  search.spellcheck = false;
  const grid = document.createElement('div');
  grid.className = 'wx-icon-picker-grid';
  const note = document.createElement('div');
  note.className = 'wx-icon-picker-note';
  note.textContent = 'Loading icons…';
  const foot = document.createElement('div');
  foot.className = 'wx-icon-picker-foot';
  const reset = document.createElement('button');
  reset.type = 'button';
  reset.className = 'wx-icon-picker-reset';
  reset.textContent = 'Use default';
  foot.append(reset);
  popup.append(search, grid, note, foot);
  document.body.append(popup);

  const rect = anchor.getBoundingClientRect();
  const width = popup.offsetWidth || 320;
  const height = popup.offsetHeight || 352;
  let left = rect.left;
  if (left + width > window.innerWidth - 8) left = window.innerWidth - width - 8;
  let top = rect.bottom + 4;
  if (top + height > window.innerHeight - 8) top = Math.max(8, rect.top - height - 4);
  popup.style.left = `${Math.max(8, left)}px`;
  popup.style.top = `${top}px`;

  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    document.removeEventListener('mousedown', outside, true);
    document.removeEventListener('keydown', escape, true);
    popup.remove();
  };
  const outside = (e: MouseEvent) => {
    if (!popup.contains(e.target as Node)) close();
  };
  const escape = (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    close();
  };
  document.addEventListener('mousedown', outside, true);
  document.addEventListener('keydown', escape, true);
  reset.addEventListener('click', () => {
    onPick(null);
    close();
  });

  const fill = () => {
    if (closed || !iconSet) return;
    const text = search.value.trim();
    const query = text.toLowerCase();
    const names = iconSet.PHOSPHOR_NAMES;
    const matches = query === '' ? names : names.filter((n) => n.includes(query));
    const shown = matches.slice(0, query === '' ? 240 : 400);
    grid.replaceChildren(
      ...shown.map((name) =>
        cell(name, iconSet!.PHOSPHOR_ICONS[name], name === current, () => {
          onPick(name);
          close();
        }),
      ),
    );
    if (matches.length === 0) note.textContent = `No icon matches “${text}”.`;
    else if (matches.length > shown.length) note.textContent = `${shown.length} of ${matches.length} icons. Keep typing to narrow.`;
    else note.textContent = `${shown.length} ${shown.length === 1 ? 'icon' : 'icons'}.`;
  };
  search.addEventListener('input', fill);
  loadIconSet().then(
    () => {
      if (closed) return;
      fill();
      search.focus();
    },
    () => {},
  );
}
