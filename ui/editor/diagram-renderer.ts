// The diagram renderer, loaded on the first diagram: Mermaid behind `mount`. Mermaid keeps one
// global configuration and reads neither `var()` nor `color-mix()`, so each drawing resolves the
// container's `--wx-diagram-*` properties to rgb() first, and drawings run one at a time.

import mermaid from 'mermaid';

export type DiagramHandle = {
  /// Null when the drawing succeeded.
  error: unknown;
  /// Removes the drawing and stops its redraws.
  destroy(): void;
};

export type MountOptions = {
  /// The `rel` of links in the drawing ("" for none).
  linkRel: string;
  /// Zoom and pan: never offered here.
  zoom: boolean;
  /// Called after every drawing, redraws included.
  onRender(): void;
};

export type DiagramRenderer = { mount: typeof mount };

type Colours = Record<string, string>;

const COLOUR_PROPERTIES = [
  'bg',
  'fg',
  'muted',
  'line',
  'surface',
  'surface-alt',
  'border',
  'accent',
  'critical',
  'error',
] as const;

/// A computed colour as rgb(); null when the engine answers a form this does not know.
function asRgb(computed: string): string | null {
  const c = computed.trim();
  if (/^rgba?\(/.test(c)) return c;
  const m = /^color\(srgb\s+([\d.e-]+)\s+([\d.e-]+)\s+([\d.e-]+)(?:\s*\/\s*([\d.e-]+))?\)$/.exec(c);
  if (!m) return null;
  const [r, g, b] = [m[1], m[2], m[3]].map((v) => Math.round(Math.min(1, Math.max(0, Number(v))) * 255));
  return m[4] === undefined ? `rgb(${r}, ${g}, ${b})` : `rgba(${r}, ${g}, ${b}, ${Number(m[4])})`;
}

function resolveColours(container: HTMLElement): Colours {
  const probe = document.createElement('span');
  probe.style.display = 'none';
  container.append(probe);
  const colours: Colours = {};
  for (const name of COLOUR_PROPERTIES) {
    probe.style.color = '';
    probe.style.color = `var(--wx-diagram-${name})`;
    const rgb = asRgb(getComputedStyle(probe).color);
    if (rgb) colours[name] = rgb;
  }
  const style = getComputedStyle(container);
  colours.font = style.getPropertyValue('--wx-diagram-font').trim() || 'system-ui, sans-serif';
  colours.fontMono = style.getPropertyValue('--wx-diagram-font-mono').trim() || 'monospace';
  colours.dark = String(!document.documentElement.classList.contains('wx-light'));
  probe.remove();
  return colours;
}

function themeVariables(c: Colours): Record<string, unknown> {
  const v: Record<string, unknown> = {
    darkMode: c.dark === 'true',
    fontFamily: c.font,
    background: c.bg,
    primaryColor: c.surface,
    primaryTextColor: c.fg,
    primaryBorderColor: c.border,
    secondaryColor: c['surface-alt'],
    secondaryTextColor: c.fg,
    secondaryBorderColor: c.border,
    tertiaryColor: c.surface,
    tertiaryTextColor: c.fg,
    tertiaryBorderColor: c.border,
    mainBkg: c.surface,
    nodeBorder: c.border,
    nodeTextColor: c.fg,
    textColor: c.fg,
    titleColor: c.fg,
    lineColor: c.line,
    clusterBkg: c['surface-alt'],
    clusterBorder: c.border,
    edgeLabelBackground: c.bg,
    noteBkgColor: c['surface-alt'],
    noteTextColor: c.fg,
    noteBorderColor: c.border,
    labelTextColor: c.fg,
    signalColor: c.fg,
    signalTextColor: c.fg,
    actorBkg: c.surface,
    actorBorder: c.border,
    actorTextColor: c.fg,
    sectionBkgColor: c.surface,
    altSectionBkgColor: c.bg,
    taskBkgColor: c['surface-alt'],
    taskBorderColor: c.border,
    taskTextColor: c.fg,
    activeTaskBkgColor: c.accent,
    critBkgColor: c.critical,
    critBorderColor: c.critical,
    errorBkgColor: c.error,
    errorTextColor: c.error,
    gridColor: c.muted,
    todayLineColor: c.accent,
  };
  // An unresolved colour is left to the base theme's own derivation.
  for (const key of Object.keys(v)) if (v[key] === undefined) delete v[key];
  return v;
}

let configured = '';

function configure(colours: Colours) {
  const key = JSON.stringify(colours);
  if (key === configured) return;
  configured = key;
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: 'strict',
    theme: 'base',
    themeVariables: themeVariables(colours),
    // Labels stay SVG text: the note's words are never parsed as HTML, and a diagram's own
    // directive or front matter cannot turn that back on.
    htmlLabels: false,
    flowchart: { htmlLabels: false },
    suppressErrorRendering: true,
    secure: ['secure', 'securityLevel', 'startOnLoad', 'maxTextSize', 'suppressErrorRendering', 'maxEdges', 'htmlLabels'],
  });
}

// Mermaid's configuration is global, so a drawing runs only after the one before it finished.
let queue: Promise<unknown> = Promise.resolve();
let nextId = 0;

function render(colours: Colours, text: string): Promise<string> {
  const id = `wx-diagram-${++nextId}`;
  const run = queue.then(async () => {
    configure(colours);
    try {
      return (await mermaid.render(id, text)).svg;
    } finally {
      // A failed drawing can leave its scratch element behind.
      document.getElementById(`d${id}`)?.remove();
      document.getElementById(id)?.remove();
    }
  });
  queue = run.catch(() => {});
  return run;
}

type Mounted = { container: HTMLElement; text: string; options: MountOptions; colours: string };

const mounted = new Set<Mounted>();
let themeWatch: MutationObserver | null = null;

function place(container: HTMLElement, svg: string, options: MountOptions) {
  // Mermaid's strict mode sanitises its own output; only that output is placed.
  container.innerHTML = svg;
  const drawing = container.querySelector('svg');
  drawing?.classList.add('wx-diagram');
  for (const a of container.querySelectorAll('a')) {
    if (options.linkRel === '') a.removeAttribute('rel');
    else a.setAttribute('rel', options.linkRel);
  }
}

/// Redraws every drawing whose resolved colours moved with a palette or scheme change.
async function redrawChanged() {
  for (const entry of [...mounted]) {
    if (!entry.container.isConnected) continue;
    const colours = resolveColours(entry.container);
    const key = JSON.stringify(colours);
    if (key === entry.colours) continue;
    entry.colours = key;
    try {
      const svg = await render(colours, entry.text);
      if (!mounted.has(entry)) continue;
      place(entry.container, svg, entry.options);
      entry.options.onRender();
    } catch {
      // It drew before; keep that drawing.
    }
  }
}

function watchTheme() {
  if (themeWatch || typeof MutationObserver !== 'function') return;
  themeWatch = new MutationObserver(() => void redrawChanged());
  themeWatch.observe(document.documentElement, { attributes: true, attributeFilter: ['class', 'style'] });
}

/// Draws `text` into `container`; the handle's `error` is the renderer's when it cannot.
export async function mount(container: HTMLElement, text: string, options: MountOptions): Promise<DiagramHandle> {
  const colours = resolveColours(container);
  let svg: string;
  try {
    svg = await render(colours, text);
  } catch (error) {
    return { error: error ?? new Error(''), destroy: () => {} };
  }
  place(container, svg, options);
  const entry: Mounted = { container, text, options, colours: JSON.stringify(colours) };
  mounted.add(entry);
  watchTheme();
  options.onRender();
  return {
    error: null,
    destroy() {
      mounted.delete(entry);
      container.replaceChildren();
    },
  };
}
