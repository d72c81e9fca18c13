// Test page: the real editor host in the layout of the app's main column, driven by end-to-end
// tests and benchmarks through window.wxHarness. Only test builds contain it.

import '../styles/app.css';
import { undo } from '@codemirror/commands';
import { ensureSyntaxTree, forceParsing } from '@codemirror/language';
import { EditorSelection, EditorState, StateEffect, StateField } from '@codemirror/state';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { mdxSyntax } from '../editor/mdx-syntax';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import { blockWidgetSources } from '../editor/block-widgets';
import * as host from '../editor/host/host';
import * as formatting from '../core/commands/formatting';
import { dialectFeatures, type SiteDialect } from '../core/dialect/features';
import { minimalEdits } from '../core/text/minimal-edits';
import { noteCharCount, noteWordCount } from '../core/text/counts';
import { settings } from '../core/prefs/settings.svelte';
import { app, type EditorMode, type FileKind, type ThemeFamily } from '../core/state.svelte';
import { setStarlightIcons } from '../core/starlight-icons';
import { foldAll, foldedRanges, unfoldAll } from '@codemirror/language';
import { foldLess, foldMore } from '../editor/folds';
import { linkOpener } from '../editor/link-following';
import { invoke, listen, setTransport, type Transport } from '../core/bridge';
import { spelling, type Misspelling } from '../editor/context-menu';
import { htmlToMarkdown } from '../editor/html-to-markdown';
import { setLinkCandidates, type LinkCandidate } from '../editor/link-completion';
import { closeContextMenu, contextMenu, isSeparator, runMenuItem } from '../core/context-menu.svelte';
import { closePeer, openPeer, peerGoTo, peerSetState, peerSlotNames } from './stock-editor';
import { clipboard } from '../editor/code-frames';
import { projectReader } from '../project/dialect-refresh';
import { detectSiteDialect } from '../core/dialect/detect';
import { projectSettings, refreshSiteDialect } from '../project/project-settings.svelte';
import { rewriteMovedNote } from '../vault/moved-note';
import type { DialectFeature } from '../core/dialect/features';
import { registerCommands } from '../core/commands/registry.svelte';
import { setHotkeyOverride } from '../core/commands/storage';
import type { Component, ComponentEdit } from '../editor/components';
import { imagesTouchedBy, imageUrlCache, type VaultChanged } from '../core/image-cache';
import { heldMediaUrls } from '../editor/embeds/media-urls';
import type { ContentType } from '../core/state.svelte';
import { installMedia } from '../media/install-media';
import { collectSpellWords, misspellingAt as realMisspellingAt, refreshSpelling, spellMarks, SPELL_STYLE_ID } from '../editor/spellcheck';
import { imageAttachmentTarget } from '../media/placement';
import { makeThumbnail, thumbnailUrl, type ThumbnailBox } from '../media/thumbnails';
import { clearCoverCache, COVER_SIZE, imageTypeOf, resolveCoverImage } from '../media/covers';
import { listVault, readFileBytes } from '../core/client';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { installEditorSlots } from '../app/editor-slots';

installEditorSlots();

// Spelling and link commands answer as a test scripts them; every other call goes to the host.
type Script = { answer?: unknown; reject?: string; delayMs?: number };
const scripts: Record<string, Script> = {};
const calls: { cmd: string; args: Record<string, unknown> }[] = [];
// Every file read, scripted or not, so tests can count the reads of pictures and media.
const reads: string[] = [];
const scripted: Transport = {
  call(cmd, args) {
    const script = scripts[cmd];
    if (cmd === 'read_file_bytes') reads.push(String(args.path));
    if (!script) {
      setTransport(null);
      try {
        return invoke(cmd, args);
      } finally {
        setTransport(scripted);
      }
    }
    calls.push({ cmd, args });
    return new Promise((resolve, reject) =>
      setTimeout(() => (script.reject !== undefined ? reject(new Error(script.reject)) : resolve(script.answer ?? null)), script.delayMs ?? 0),
    );
  },
  listen(event, handler) {
    setTransport(null);
    try {
      return listen(event, handler);
    } finally {
      setTransport(scripted);
    }
  },
};
setTransport(scripted);
installMedia();
// The spell checker stays quiet unless a test turns it on, so that other tests see no marks.
settings.spellcheck = false;

let misspellings: Misspelling[] = [];
spelling.misspellingAt = (_view, pos) => misspellings.find((m) => m.from <= pos && pos <= m.to) ?? null;
let rechecks = 0;
spelling.refresh = () => void rechecks++;

type LogEntry = { kind: 'autosave' | 'clean' | 'discard'; path: string; text: string | null; at: number };

const log: LogEntry[] = [];

host.setAutosaveHandler((path) => log.push({ kind: 'autosave', path, text: host.currentText(path), at: performance.now() }));
host.setCleanHandler((path) => log.push({ kind: 'clean', path, text: null, at: performance.now() }));
host.setDiscardHandler((path, text) => log.push({ kind: 'discard', path, text, at: performance.now() }));

const hostElement = document.getElementById('editor-host')!;
host.mountEditor(hostElement);

function view() {
  const v = host.editorView();
  if (!v) throw new Error('no editor view');
  return v;
}

function name(path: string) {
  return path.slice(path.lastIndexOf('/') + 1);
}

class TestBlock extends WidgetType {
  toDOM() {
    const div = document.createElement('div');
    div.className = 'wx-test-block';
    div.style.height = '120px';
    div.textContent = 'block widget';
    return div;
  }
}

/// A block widget over one line, drawn while the selection does not touch the line: the
/// stand-in for embeds and images in tests of the arrow keys.
function testBlockField(lineNo: number) {
  const build = (s: EditorState): DecorationSet => {
    const line = s.doc.line(Math.min(lineNo, s.doc.lines));
    const touched = s.selection.ranges.some((r) => r.from <= line.to && r.to >= line.from);
    return touched ? Decoration.none : Decoration.set([Decoration.replace({ block: true, widget: new TestBlock() }).range(line.from, line.to)]);
  };
  return StateField.define<DecorationSet>({
    create: build,
    update: (_v, tr) => build(tr.state),
    provide: (f) => [EditorView.decorations.from(f), blockWidgetSources.of((s) => s.field(f, false))],
  });
}

class GrowingBlock extends WidgetType {
  constructor(
    readonly afterMs: number,
    readonly height: number,
  ) {
    super();
  }
  toDOM() {
    const div = document.createElement('div');
    div.className = 'wx-test-growing';
    div.style.height = '20px';
    setTimeout(() => (div.style.height = `${this.height}px`), this.afterMs);
    return div;
  }
}

const realCopy = clipboard.copyText;
const copied: string[] = [];
/// What the drawn pictures of the note show, row by row.
function drawnImages() {
  return [...view().contentDOM.querySelectorAll<HTMLElement>('.wx-inline-image')].map((outer) => {
    const row = outer.querySelector('.wx-image-row')!;
    return {
      row: row.className,
      frames: [...row.querySelectorAll<HTMLElement>('.wx-image-frame')].map((f) => {
        const img = f.querySelector<HTMLImageElement>('.wx-inline-image-img');
        return {
          selected: f.classList.contains('is-selected'),
          alt: img?.alt ?? null,
          width: img?.style.width ?? null,
          height: img?.style.height ?? null,
          fit: img?.style.objectFit ?? null,
          src: img?.src ?? null,
          error: f.querySelector('.wx-inline-image-error')?.textContent ?? null,
          controls: f.querySelectorAll('.wx-image-source, .wx-image-handle').length,
        };
      }),
    };
  });
}

const harness = {
  reads: () => reads.slice(),
  clearReads() {
    reads.length = 0;
  },
  /// Opens a granted folder as the core's project (as listing it in the file tree does).
  openProject: (path: string) => invoke('list_vault', { path }),
  /// The content root and project root that the media paths read.
  mediaRoots(contentRoot: string, projectRoot: string | null) {
    app.contentRoot = contentRoot;
    app.project = projectRoot === null ? null : ({ root: projectRoot, hasAstro: true, packageManager: 'npm' } as typeof app.project);
  },
  drawnImages,
  /// A `vault-changed` payload, as the watcher's event hands it to the image cache.
  vaultChanged(payload: VaultChanged) {
    const touched = imagesTouchedBy(payload);
    if (touched === 'all') imageUrlCache.invalidate();
    else if (touched.length > 0) imageUrlCache.invalidate(touched);
  },
  /// The banner settings, as the Settings screen changes them.
  banner(show: boolean, height?: number) {
    settings.showBanner = show;
    if (height !== undefined) settings.bannerHeight = height;
    host.refreshBannerInEditor();
  },
  /// One indexed note and the content types, for the banner's front-matter value.
  indexNote(path: string, relPath: string, frontmatter: Record<string, unknown>, types: ContentType[]) {
    app.notesIndex = [{ path, relPath, name: name(path), frontmatter }];
    app.contentTypes = types;
  },
  drawnBanner() {
    const b = view().dom.querySelector('.wx-banner');
    if (!b) return null;
    const frame = b.querySelector<HTMLElement>('.wx-banner-frame')!;
    return {
      height: frame.style.height,
      img: b.querySelector<HTMLImageElement>('.wx-banner-img')?.getAttribute('src') ?? null,
      missing: b.querySelector('.wx-banner-missing')?.textContent ?? null,
    };
  },
  /// The embed widgets drawn, in document order.
  drawnEmbeds() {
    return [...view().contentDOM.querySelectorAll<HTMLElement>('.wx-embed')].map((e) => {
      const media = e.querySelector<HTMLMediaElement | HTMLIFrameElement>('video, audio, iframe');
      return {
        cls: e.className,
        src: media?.getAttribute('src') ?? null,
        title: media?.getAttribute('title') ?? null,
        sandbox: media?.getAttribute('sandbox') ?? null,
        height: (media as HTMLElement | null)?.style.height ?? null,
        text: e.textContent,
      };
    });
  },
  parkedMedia: () => document.getElementById('wx-media-parking')?.childElementCount ?? 0,
  heldMediaUrls: () => heldMediaUrls(),
  heldImageUrls: () => imageUrlCache.size,

  /// A block widget before a line that grows to `height` px `afterMs` after it is drawn: an image
  /// above a search match finishing its load.
  growingWidget(lineNo: number, afterMs: number, height: number) {
    const widget = Decoration.widget({ widget: new GrowingBlock(afterMs, height), block: true, side: -1 });
    const field = StateField.define<DecorationSet>({
      create: (s) => Decoration.set([widget.range(s.doc.line(lineNo).from)]),
      update: (set, tr) => set.map(tr.changes),
      provide: (f) => EditorView.decorations.from(f),
    });
    view().dispatch({ effects: StateEffect.appendConfig.of(field) });
  },
  /// Whether the main selection is drawn between the find bar and the editor's bottom edge.
  selectionBelowPanel() {
    const v = view();
    const at = v.coordsAtPos(v.state.selection.main.from);
    const scroller = v.scrollDOM.getBoundingClientRect();
    const panel = v.dom.querySelector('.wx-find')?.getBoundingClientRect().bottom ?? scroller.top;
    return !!at && at.top >= Math.max(panel, scroller.top) && at.bottom <= scroller.bottom;
  },
  testBlockWidget(lineNo: number) {
    view().dispatch({ effects: StateEffect.appendConfig.of(testBlockField(lineNo)) });
  },
  log,
  clearLog() {
    log.length = 0;
  },
  settings(patch: Partial<typeof settings>) {
    Object.assign(settings, patch);
    host.refreshIndentUnit();
    host.refreshTypewriterInEditor();
  },
  zen(on: boolean) {
    app.zen = on;
    host.refreshTypewriterInEditor();
  },
  /// A site dialect in which the named features are not rendered (null: no dialect).
  dialect(off: string[] | null) {
    app.siteDialect =
      off === null
        ? null
        : ({
            processor: 'unknown',
            astroMajor: null,
            imageGrid: null,
            mermaidRenderer: 'pele',
            features: Object.fromEntries(dialectFeatures.map((f) => [f, { renders: !off.includes(f), via: [] }])) as unknown as SiteDialect['features'],
          } satisfies SiteDialect);
    host.refreshSiteFeatures();
  },
  /// A detected dialect in which the named features are not rendered; the project's overrides
  /// then apply as the app applies them.
  detectedDialect(off: string[]) {
    app.siteDialectDetected = {
      processor: 'unified',
      astroMajor: 5,
      imageGrid: null,
      mermaidRenderer: 'mermaid',
      features: Object.fromEntries(dialectFeatures.map((f) => [f, { renders: !off.includes(f), via: off.includes(f) ? [] : ['test'] }])) as unknown as SiteDialect['features'],
    } satisfies SiteDialect;
    refreshSiteDialect();
  },
  /// Detection of a site on disk through the real commands: its time, its read calls and answer.
  async detectSite(root: string) {
    await invoke('list_vault', { path: root, includeHidden: false });
    const read = projectReader(root, root);
    let reads = 0;
    const counted = (path: string) => (reads++, read(path));
    const start = performance.now();
    const configPath = `${root}/astro.config.mjs`;
    const [configSource, packageJson, stylesheets] = await Promise.all([
      counted(configPath),
      counted(`${root}/package.json`),
      invoke<string[]>('list_stylesheets', { vault: root, projectRoot: root }),
    ]);
    const dialect = await detectSiteDialect({ configSource: configSource ?? '', configPath, projectRoot: root, packageJson, read: counted, stylesheets });
    return { ms: performance.now() - start, reads, dialect };
  },
  /// The Settings screen's on/off/automatic choice for one feature.
  featureOverride: (feature: DialectFeature, value: boolean | null) => projectSettings.setFeature(feature, value),
  siteDialect: () => app.siteDialect,
  /// A note moved from one content folder to another, as the move UI reports it.
  rewriteMoved: (path: string, oldFolder: string, newFolder: string) => rewriteMovedNote(path, oldFolder, newFolder),
  /// What the clipboard answers to a code block's Copy (null: the real clipboard).
  clipboard(ok: boolean | null) {
    copied.length = 0;
    clipboard.copyText = ok === null ? realCopy : async (text: string) => (copied.push(text), ok);
  },
  copied: () => copied.slice(),
  /// Runs one formatting command by its export name; answers what it answered.
  format(name: string, arg?: number) {
    const table = formatting as unknown as Record<string, (...a: unknown[]) => unknown>;
    const command = (arg === undefined ? table[name] : table[name](arg)) as formatting.EditorCommand;
    return command(view());
  },
  /// The project's theme family, as project learning sets it.
  themeFamily(family: ThemeFamily) {
    app.themeFamily = family;
    host.refreshSiteFeatures();
  },
  /// The Starlight icon table, as loading the theme package fills it.
  starlightIcons(icons: Record<string, string>) {
    setStarlightIcons(new Map(Object.entries(icons)));
    host.refreshSiteFeatures();
  },
  /// The drawn lines: text and classes of every `.cm-line` in the DOM.
  drawnLines() {
    const v = view();
    return [...v.contentDOM.querySelectorAll('.cm-line')].map((el) => ({
      line: v.state.doc.lineAt(v.posAtDOM(el)).number,
      text: el.textContent ?? '',
      cls: el.className,
    }));
  },
  status: () => app.status,
  findBar: (replace = false) => host.openFindBar(replace),
  /// The find bar's count, fields and toggles as drawn.
  findState() {
    const bar = view().dom.querySelector('.wx-find');
    if (!bar) return null;
    const inputs = bar.querySelectorAll<HTMLInputElement>('.wx-find-input');
    const replaceRow = bar.querySelector<HTMLElement>('.wx-find-replace')!;
    const active = document.activeElement;
    return {
      count: bar.querySelector('.wx-find-count')!.textContent,
      countNone: bar.querySelector('.wx-find-count')!.classList.contains('none'),
      find: inputs[0].value,
      replace: inputs[1].value,
      replaceShown: !replaceRow.hidden,
      focus: active === inputs[0] ? 'find' : active === inputs[1] ? 'replace' : view().hasFocus ? 'editor' : 'other',
      on: [...bar.querySelectorAll('.wx-find-toggle.on')].map((b) => b.getAttribute('aria-label')),
    };
  },
  /// A site's notes and collections for the broken-link marks, then the marks renewed as after
  /// an index reload.
  siteNotes(root: string, relPaths: string[], types: ContentType[]) {
    app.contentRoot = root;
    app.notesIndex = relPaths.map((relPath) => ({ path: `${root}/${relPath}`, relPath, name: name(relPath), frontmatter: null }));
    app.contentTypes = types;
    host.refreshBrokenLinks();
  },
  /// A vault of notes for link following: the notes index, and an opener that records each
  /// opened path and shows the note's text as the app's file opening would.
  linkVault(root: string, notes: Record<string, string>) {
    app.contentRoot = root;
    app.notesIndex = Object.keys(notes).map((relPath) => ({ path: `${root}/${relPath}`, relPath, name: name(relPath), frontmatter: null }));
    linkOpener.openFile = async (path: string) => {
      harness.opened.push(path);
      harness.open(path, notes[path.slice(root.length + 1)] ?? '');
    };
  },
  opened: [] as string[],
  /// Runs a fold command: foldAll, unfoldAll, foldMore or foldLess.
  fold(name: 'foldAll' | 'unfoldAll' | 'foldMore' | 'foldLess') {
    return { foldAll, unfoldAll, foldMore, foldLess }[name](view());
  },
  /// The folded texts, in document order.
  folded() {
    const out: string[] = [];
    foldedRanges(view().state).between(0, view().state.doc.length, (a, b) => {
      out.push(view().state.sliceDoc(a, b));
    });
    return out;
  },
  /// Selects [anchor, head] pairs; the first is the main range.
  select(ranges: [number, number][], userEvent = 'select') {
    view().dispatch({
      selection: EditorSelection.create(ranges.map(([a, h]) => EditorSelection.range(a, h))),
      userEvent,
    });
  },
  selection: () => view().state.selection.ranges.map((r) => [r.anchor, r.head]),
  /// The drawn text of a 1-based line, widgets' text included.
  lineText(n: number) {
    const v = view();
    const { node } = v.domAtPos(v.state.doc.line(n).from + 0);
    const el = (node instanceof Element ? node : node.parentElement)?.closest('.cm-line');
    return el?.textContent ?? null;
  },
  lineHtml(n: number) {
    const v = view();
    const { node } = v.domAtPos(v.state.doc.line(n).from);
    return (node instanceof Element ? node : node.parentElement)?.closest('.cm-line')?.outerHTML ?? null;
  },
  /// The number of the line drawn at the top of the editor's scroller, below its padding.
  topLine() {
    const v = view();
    const top = Math.max(v.scrollDOM.getBoundingClientRect().top, v.documentTop) + 4;
    const pos = v.posAtCoords({ x: v.contentDOM.getBoundingClientRect().left + 1, y: top }, false);
    return v.state.doc.lineAt(pos).number;
  },
  /// The height the editor estimates unmeasured lines with, and that of a plain line of text.
  lineHeights() {
    const v = view();
    return { estimate: v.defaultLineHeight, text: parseFloat(getComputedStyle(v.contentDOM).lineHeight) };
  },
  /// Screen coordinates of a document position (for mouse tests).
  coords(pos: number) {
    const c = view().coordsAtPos(pos);
    return c && { x: (c.left + c.right) / 2, y: (c.top + c.bottom) / 2, top: c.top, bottom: c.bottom };
  },
  /// Opens a file as the app does: a tab, the active path, then the host.
  open(path: string, text: string, kind: 'markdown' | 'text' = 'markdown') {
    if (!app.tabs.some((t) => t.path === path))
      app.tabs.push({ path, name: name(path), kind: kind as FileKind, dirty: false, missing: false, saveFailed: false });
    app.active = path;
    host.openInEditor(path, text, kind);
  },
  /// Finishes the shown note's parse: on a busy machine the first parse may stop short of even a
  /// short note's end, and what the features draw follows the tree.
  parsed() {
    const v = view();
    if (!forceParsing(v, v.state.doc.length, 10_000)) throw new Error('the note did not parse in time');
  },
  show(path: string) {
    app.active = path;
    host.showInEditor(path);
  },
  park: () => host.parkEditor(),
  mode: (mode: EditorMode, path?: string) => host.applyEditorMode(mode, path),
  toggleSource: () => host.toggleSourceInEditor(),
  rename(from: string, to: string) {
    const tab = app.tabs.find((t) => t.path === from);
    if (tab) [tab.path, tab.name] = [to, name(to)];
    if (app.active === from) app.active = to;
    host.renameInEditor(from, to);
  },
  close(path: string) {
    app.tabs = app.tabs.filter((t) => t.path !== path);
    if (app.active === path) app.active = null;
    host.closeInEditor(path);
  },
  reset() {
    app.tabs = [];
    app.active = null;
    host.resetEditor();
  },
  replace: (path: string, text: string) => host.replaceFromDisk(path, text),
  reload: (path: string, text: string) => host.reloadInEditor(path, text),
  replaceActive: (path: string, text: string) => host.replaceActiveText(path, text),
  /// What the app's save would write, recording it as saved.
  save(path: string) {
    const text = host.currentText(path);
    if (text === null) return null;
    const bytes = host.restoreLineEndings(path, text);
    host.markSaved(path, text);
    const tab = app.tabs.find((t) => t.path === path);
    if (tab) tab.dirty = host.isDirty(path);
    return bytes;
  },
  restoreLineEndings: (path: string, text: string) => host.restoreLineEndings(path, text),
  goToLine: (line: number) => host.goToLine(line),
  goToPosition: (pos: number) => host.goToPosition(pos),
  undo: () => undo(view()),
  view,
  text: (path: string) => host.currentText(path),
  saved: (path: string) => host.savedText(path),
  dirty: (path: string) => host.isDirty(path),
  /// How a command answers from now on (spell_suggest, spell_add, open_url).
  script(cmd: string, script: Script | null) {
    if (script) scripts[cmd] = script;
    else delete scripts[cmd];
  },
  calls: () => calls.slice(),
  /// The spell checker's marks, as a fixed list.
  misspellings(list: Misspelling[]) {
    misspellings = list;
  },
  rechecks: () => rechecks,
  /// Right-clicks at a document position (Shift optional); answers whether the editor took it.
  rightClick(pos: number, shift = false) {
    const v = view();
    const c = v.coordsAtPos(pos)!;
    const event = new MouseEvent('contextmenu', {
      clientX: c.left + 1,
      clientY: (c.top + c.bottom) / 2,
      shiftKey: shift,
      bubbles: true,
      cancelable: true,
    });
    v.contentDOM.dispatchEvent(event);
    return event.defaultPrevented;
  },
  /// The open menu's labels ('-' for a separator), or null when it is closed.
  menu: () => (contextMenu.open ? contextMenu.entries.map((e) => (isSeparator(e) ? '-' : e.label + (e.disabled ? ' (disabled)' : ''))) : null),
  menuRun(label: string) {
    const item = contextMenu.entries.find((e) => !isSeparator(e) && e.label === label);
    if (!item || isSeparator(item)) throw new Error(`no menu entry ${label}`);
    runMenuItem(item);
  },
  menuClose: () => closeContextMenu(),
  /// The site's scanned components, as the component scan sets them.
  components(list: unknown[]) {
    app.components = list;
  },
  /// Test commands for the palette and the slash menu; running one records its id in `ran`.
  commands(list: { id: string; name: string; hotkey?: string }[]) {
    registerCommands(list.map((c) => ({ ...c, run: () => void harness.ran.push(c.id) })));
  },
  ran: [] as string[],
  hotkeyOverride: (id: string, combo: string | null) => setHotkeyOverride(id, combo),
  recentCommands: () => JSON.parse(localStorage.getItem('wexa.recentCommands') ?? '[]') as string[],
  /// The open slash menu: its rows ('# ' before a header) and the highlighted label, or null.
  slashMenu() {
    const box = document.querySelector('.wx-slash-menu');
    if (!box) return null;
    const rows = [...box.querySelectorAll('li')].map((li) =>
      li.classList.contains('wx-slash-header')
        ? `# ${li.textContent}`
        : [li.querySelector('.wx-slash-label')?.textContent, li.querySelector('.wx-slash-detail')?.textContent].filter(Boolean).join(' | '),
    );
    const selected = box.querySelector('.wx-slash-selected .wx-slash-label')?.textContent ?? null;
    return { rows, selected };
  },
  componentEdit: () => app.componentEdit as ComponentEdit | null,
  insertComponentAtCursor: (c: Component, enabledProps: string[], directive = 'none') =>
    host.insertComponentAtCursor(c, { enabledProps, directive }),
  replaceEditedComponent: (c: Component, enabledProps: string[], directive = 'none') =>
    host.replaceEditedComponent(app.componentEdit as ComponentEdit, c, { enabledProps, directive }),
  appFlags: () => ({
    linkPickerOpen: app.linkPickerOpen,
    linkSelText: app.linkSelText,
    insertImageOpen: app.insertImageOpen,
    componentBuilderOpen: app.componentBuilderOpen,
  }),
  /// The link candidates the app would register.
  linkCandidates: (list: LinkCandidate[]) => setLinkCandidates(() => list),
  /// The labels of the open completion list.
  completions: () => [...document.querySelectorAll('.cm-tooltip-autocomplete li .cm-completionLabel')].map((e) => e.textContent),
  /// Converts HTML as a rich paste would; answers the milliseconds and the Markdown's length,
  /// then, to show where the time goes, the milliseconds of the browser's parse of the same HTML
  /// alone and the median of three more conversions.
  htmlToMarkdown(html: string) {
    const start = performance.now();
    const md = htmlToMarkdown(html);
    const ms = performance.now() - start;
    const parseStart = performance.now();
    new DOMParser().parseFromString(html, 'text/html');
    const parseMs = performance.now() - parseStart;
    const again = [0, 1, 2].map(() => {
      const s = performance.now();
      htmlToMarkdown(html);
      return performance.now() - s;
    });
    return { ms, length: md?.length ?? 0, parseMs, warmMs: again.sort((a, b) => a - b)[1] };
  },
  /// A synthetic paste of clipboard types and files (bytes in base64); answers whether someone
  /// took it.
  pasteFiles(data: Record<string, string>, files: { name: string; type: string; base64: string }[]) {
    const transfer = new DataTransfer();
    for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
    for (const f of files) transfer.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
    const event = new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
    view().contentDOM.dispatchEvent(event);
    return event.defaultPrevented;
  },
  /// A thumbnail from the page's worker for a picture (bytes in base64): its type and size, or
  /// null for the full picture; `viaUrl` goes through thumbnailUrl and reports what its URL shows.
  async thumbnail(base64: string, type: string, box: ThumbnailBox, viaUrl = false) {
    const blob = new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type });
    if (viaUrl) {
      const img = new Image();
      img.src = await thumbnailUrl(blob, box);
      await img.decode();
      return { type: null, width: img.naturalWidth, height: img.naturalHeight, bytes: null };
    }
    const small = await makeThumbnail(blob, box);
    if (!small) return null;
    const bitmap = await createImageBitmap(small);
    return { type: small.type, width: bitmap.width, height: bitmap.height, bytes: small.size };
  },
  /// The spell checker's marks as drawn and as kept, the mark at a position, a recheck, and how
  /// many of its style elements the page holds.
  spelling: () => ({
    marks: view().state.field(spellMarks, false) ?? [],
    drawn: [...view().contentDOM.querySelectorAll('.wx-misspelled')].map((e) => e.textContent),
    styles: document.querySelectorAll(`#${SPELL_STYLE_ID}`).length,
  }),
  spellAt: (pos: number) => realMisspellingAt(view(), pos),
  /// Milliseconds of gathering the words of the visible part of the open note, per round.
  benchSpellWords(rounds: number) {
    const v = view();
    ensureSyntaxTree(v.state, v.viewport.to, 5000);
    const times: number[] = [];
    let words = 0;
    for (let i = 0; i < rounds; i++) {
      const start = performance.now();
      words = collectSpellWords(v.state, v.visibleRanges).length;
      times.push(performance.now() - start);
    }
    return { times, words };
  },
  /// Milliseconds of placing a new image among `notes` notes of `bytes` each, every one holding
  /// image references, with the reads answered from memory at once (their cost left out).
  async benchPlacement(notes: number, bytes: number, rounds: number) {
    const texts = new Map<string, string>();
    const index = [];
    for (let i = 0; i < notes; i++) {
      const path = `/bench/posts/n${i}.md`;
      const line = `Words of note ${i} with an image ![Picture](./images/p${i}.png) and \`code ![x](./no.png)\`.\n`;
      texts.set(path, `---\ntitle: Note ${i}\n---\n` + line.repeat(Math.ceil(bytes / line.length)));
      index.push({ path, relPath: `posts/n${i}.md`, name: `n${i}.md`, frontmatter: null, modifiedMs: i });
    }
    const memory: Transport = {
      call: (cmd, args) =>
        cmd === 'read_note' ? Promise.resolve(texts.get(String(args.path)) ?? '') : cmd === 'path_exists' ? Promise.resolve(false) : Promise.resolve(null),
      listen: () => () => {},
    };
    const saved = { root: app.contentRoot, project: app.project, index: app.notesIndex, types: app.contentTypes };
    app.contentRoot = '/bench';
    app.project = null;
    app.notesIndex = index;
    app.contentTypes = [];
    setTransport(memory);
    const times: number[] = [];
    let reason = '';
    try {
      for (let i = 0; i < rounds; i++) {
        const start = performance.now();
        reason = (await imageAttachmentTarget('/bench/blog/new.md', '')).reason;
        times.push(performance.now() - start);
      }
    } finally {
      setTransport(scripted);
      Object.assign(app, { contentRoot: saved.root, project: saved.project, notesIndex: saved.index, contentTypes: saved.types });
    }
    return { times, reason };
  },
  /// Milliseconds of resolving the covers of `count` notes at once (posts/p<i>.md, each with
  /// `image: ./covers/p<i>.jpg` in the vault `vault`): cold (empty caches) and warm (all cached)
  /// per round, beside the thumbnail service alone drawing the same pictures already in memory.
  async benchCovers(vault: string, count: number, rounds: number) {
    await listVault(vault);
    const notes = Array.from({ length: count }, (_, i) => ({
      path: `${vault}/posts/p${i}.md`,
      relPath: `posts/p${i}.md`,
      name: `p${i}.md`,
      frontmatter: { title: `Post ${i}`, image: `./covers/p${i}.jpg` },
    }));
    const saved = { root: app.contentRoot, project: app.project, index: app.notesIndex, types: app.contentTypes };
    app.contentRoot = vault;
    app.project = null;
    app.notesIndex = notes;
    app.contentTypes = [];
    const blobs = await Promise.all(
      notes.map(async (_, i) => {
        const path = `${vault}/posts/covers/p${i}.jpg`;
        return new Blob([(await readFileBytes(vault, path)) as BlobPart], { type: imageTypeOf(path) });
      }),
    );
    const box = { ...COVER_SIZE, fit: 'cover' as const };
    const cold: number[] = [];
    const warm: number[] = [];
    const peer: number[] = [];
    let drawn = 0;
    try {
      for (let r = 0; r < rounds; r++) {
        clearCoverCache();
        let start = performance.now();
        const urls = await Promise.all(notes.map((n) => resolveCoverImage(n)));
        cold.push(performance.now() - start);
        drawn = urls.filter((u) => u !== null).length;
        start = performance.now();
        await Promise.all(notes.map((n) => resolveCoverImage(n)));
        warm.push(performance.now() - start);
        clearCoverCache();

        start = performance.now();
        const alone = await Promise.all(blobs.map((b) => thumbnailUrl(b, box)));
        peer.push(performance.now() - start);
        for (const u of alone) URL.revokeObjectURL(u);
      }
    } finally {
      clearCoverCache();
      Object.assign(app, { contentRoot: saved.root, project: saved.project, notesIndex: saved.index, contentTypes: saved.types });
    }
    return { cold, warm, peer, drawn, bytes: blobs.reduce((n, b) => n + b.size, 0) };
  },
  /// Types `text` at `pos` as one input.
  typeAt(pos: number, text: string) {
    view().dispatch({ changes: { from: pos, insert: text }, selection: { anchor: pos + text.length }, userEvent: 'input.type' });
  },
  spellRecheck: () => refreshSpelling(view()),
  /// The open prompt dialog's request, and its answer (null: Cancel).
  promptShown: () => dialogs.prompt?.request ?? null,
  answerPrompt: (text: string | null) => dialogs.prompt?.answer(text),
  hasFocus: () => view().hasFocus,
  /// A synthetic paste of the given clipboard types; answers whether someone took it.
  paste(data: Record<string, string>) {
    const transfer = new DataTransfer();
    for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
    const event = new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
    view().contentDOM.dispatchEvent(event);
    return event.defaultPrevented;
  },
  setFrontmatterField: (path: string, key: string, value: unknown) => host.setFrontmatterField(path, key, value),
  writeParkedFrontmatter: (path: string, fields: { key: string; value: unknown }[]) =>
    host.writeParkedFrontmatter(path, fields),
  dirtyPaths: () => host.dirtyEditorPaths(),
  tabDirty: (path: string) => app.tabs.find((t) => t.path === path)?.dirty ?? null,
  /// A note's counts as the status bar shows them, counted at once.
  counts: (text: string) => ({ words: noteWordCount(text), chars: noteCharCount(text) }),
  /// Every decoration of the view's state fields (with `plugins`, of its view plugins too), in
  /// document order, with what the view is configured as: the fingerprint of a state's
  /// configuration as drawn.
  drawnDecorations(plugins = false) {
    const v = view();
    const out: string[] = [`editable ${v.contentDOM.isContentEditable} readOnly ${v.state.readOnly} class ${v.dom.className}`];
    v.state.facet(EditorView.decorations).forEach((source, i) => {
      if (typeof source === 'function' && !plugins) return;
      const set = typeof source === 'function' ? source(v) : source;
      set.between(0, v.state.doc.length, (from, to, d) => {
        const spec = d.spec as { class?: string; widget?: WidgetType; attributes?: Record<string, string>; block?: boolean };
        // A widget still waiting for its renderer (math) draws the same once it is done.
        const kind = spec.widget ? `widget ${spec.widget.toDOM(v).className.replace(/ ?\S+-pending\b/g, '')}` : (spec.class ?? 'replace');
        out.push(`${i} ${from}-${to} ${kind} ${spec.block ? 'block ' : ''}${JSON.stringify(spec.attributes ?? {})}`);
      });
    });
    return out;
  },
  /// The number of changes of the line diff (for the benchmark's heap figure).
  diff: (oldText: string, newText: string) => minimalEdits(oldText, newText).length,
  /// Resolves after the next frame has been painted.
  painted: () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0))),
  scrollTo(top: number) {
    view().scrollDOM.scrollTop = top;
  },
  /// The ranges of the live-preview features' decorations over the whole note, gathered screen
  /// by screen (view plugins decorate only what is in view). `kind` names the decoration.
  async previewDecorations() {
    const v = view();
    const compartment = host.livePreviewCompartment(host.editorPath() ?? '');
    if (!compartment) return [];
    harness.parsed();
    const others = new Set(v.state.update({ effects: compartment.reconfigure([]) }).state.facet(EditorView.decorations));
    const seen = new Map<string, { from: number; to: number; kind: string }>();
    const paint = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    v.scrollDOM.scrollTop = 0;
    for (;;) {
      await paint();
      for (const source of v.state.facet(EditorView.decorations)) {
        if (others.has(source)) continue;
        const set = typeof source === 'function' ? source(v) : source;
        set.between(0, v.state.doc.length, (from, to, d) => {
          const spec = d.spec as { class?: string; widget?: WidgetType };
          // Widgets by the class of what they draw: their class names do not survive the build.
          const kind = spec.widget ? `widget ${spec.widget.toDOM(v).className}` : (spec.class ?? 'hidden');
          seen.set(`${from}:${to}:${kind}`, { from, to, kind });
        });
      }
      const el = v.scrollDOM;
      if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) break;
      el.scrollTop += Math.max(50, el.clientHeight * 0.8);
    }
    return [...seen.values()];
  },
  /// The ranges of the named syntax nodes over the whole note, fully parsed, each with its
  /// direct children's (name, from, to).
  syntaxNodes(names: string[]) {
    const v = view();
    const tree = ensureSyntaxTree(v.state, v.state.doc.length, 10_000);
    if (!tree) throw new Error('the note did not parse in time');
    type Node = { name: string; from: number; to: number };
    const out: (Node & { children: Node[] })[] = [];
    tree.iterate({
      enter: (n) => {
        if (!names.includes(n.name)) return;
        const children: Node[] = [];
        for (let c = n.node.firstChild; c; c = c.nextSibling) children.push({ name: c.name, from: c.from, to: c.to });
        out.push({ name: n.name, from: n.from, to: n.to, children });
      },
    });
    return out;
  },
  // The benchmarks' peer editor (stock, or the app's stack with parts left out).
  openPeer,
  peerGoTo,
  peerSetState,
  peerSlotNames,
  closePeer,
  /// Milliseconds of a full parse of `text` as Markdown and as MDX (the best of three each).
  parseMs(text: string) {
    const time = (mdx: boolean) => {
      let best = Infinity;
      for (let i = 0; i < 3; i++) {
        const state = EditorState.create({ doc: text, extensions: markdown({ base: markdownLanguage, extensions: mdx ? [mdxSyntax] : [] }) });
        const start = performance.now();
        ensureSyntaxTree(state, text.length, 120_000);
        best = Math.min(best, performance.now() - start);
      }
      return best;
    };
    return { md: time(false), mdx: time(true) };
  },
  /// A snapshot of what the tests look at.
  info() {
    const v = view();
    const head = v.state.selection.main.head;
    const line = v.state.doc.lineAt(head);
    return {
      path: host.editorPath(),
      doc: v.state.doc.toString(),
      cursor: { pos: head, line: line.number, col: head - line.from },
      scrollTop: v.scrollDOM.scrollTop,
      editable: v.contentDOM.isContentEditable,
      readOnly: v.state.readOnly,
      reading: v.dom.classList.contains('cm-reading'),
      placeholder: v.dom.querySelector('.cm-placeholder')?.textContent ?? null,
      pending: host.pendingAutosave(),
      editorMode: app.editorMode,
      sourceMode: app.sourceMode,
      words: app.words,
      chars: app.chars,
      selectedWords: app.selectedWords,
      selectedChars: app.selectedChars,
    };
  },
};

declare global {
  interface Window {
    wxHarness: typeof harness;
  }
}
window.wxHarness = harness;
document.documentElement.dataset.harness = 'ready';
