// A note's front matter drawn as the properties panel: one block widget in place of the block's
// lines. The panel writes through here, as one change of the block's text, so undo, autosave and
// recovery treat it like typing. A block that does not parse keeps its text and gets a card
// above it instead.

import { StateEffect, StateField, type EditorState, type Extension, type Text } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet } from '@codemirror/view';
import { undo } from '@codemirror/commands';
import { mount, unmount } from 'svelte';
import { minimalEdits } from '../core/text/minimal-edits';
import { mergeFrontmatterEntries, parseFrontmatterEntries, type FrontmatterEntry } from '../core/text/frontmatter-patch';
import { PropertiesPanel, type PropertiesContext } from './panel-state.svelte';
import Panel from './Panel.svelte';
import { refreshProperties } from '../editor/host/slots';

/// Activates the panel's heading or its "Add field" button.
export const propertiesCommand = StateEffect.define<'toggle' | 'add-field'>();

/// Where the panel's write goes when its tab is not the one in the view.
export type PropertiesOwner = {
  isCurrent: () => boolean;
  writeParked: (entries: FrontmatterEntry[]) => unknown;
};

export type Block = {
  /// End of the closing line.
  to: number;
  /// The body between the fence lines, each line with its break.
  yaml: string;
  /// Parsed entries; null when the body is not empty and not a mapping.
  entries: FrontmatterEntry[] | null;
  bom: boolean;
  closing: string;
};

/// The block at the top of a document: a first line "---" (after a byte-order mark; trailing
/// white space allowed) and a later line "---" or "...".
export function findBlock(doc: Text): Block | null {
  if (doc.lines < 2) return null;
  const first = doc.line(1).text;
  const bom = first.startsWith('\uFEFF');
  const opening = bom ? first.slice(1) : first;
  if (opening.trimEnd() !== '---' || /^\s/.test(opening)) return null;
  for (let n = 2; n <= doc.lines; n++) {
    const line = doc.line(n);
    const t = line.text.trimEnd();
    if (t !== '---' && t !== '...') continue;
    const yaml = doc.sliceString(doc.line(2).from, line.from);
    const parsed = parseFrontmatterEntries(yaml);
    return { to: line.to, yaml, entries: parsed.ok ? parsed.entries : null, bom, closing: t };
  }
  return null;
}

class PanelWidget extends WidgetType {
  constructor(
    readonly panel: PropertiesPanel,
    readonly mountInto: (el: HTMLElement, view: EditorView) => () => void,
  ) {
    super();
  }
  eq(other: PanelWidget) {
    return other.panel === this.panel;
  }
  toDOM(view: EditorView) {
    const el = document.createElement('div');
    el.className = 'wx-fm-container';
    const stop = this.mountInto(el, view);
    (el as HTMLElement & { wxUnmount?: () => void }).wxUnmount = stop;
    return el;
  }
  destroy(dom: HTMLElement) {
    (dom as HTMLElement & { wxUnmount?: () => void }).wxUnmount?.();
  }
  get estimatedHeight() {
    return 48 + this.panel.rows.length * 34;
  }
  ignoreEvent() {
    return true;
  }
}

export type PropertiesBlockOptions = {
  /// Hides the block altogether (reading mode with the setting on).
  hidden?: boolean;
};

/// The properties panel of one note's editor state.
export function propertiesBlock(ctx: PropertiesContext, owner: PropertiesOwner, options: PropertiesBlockOptions = {}): Extension {
  let view: EditorView | null = null;
  let retry: ReturnType<typeof setTimeout> | null = null;

  function write(entries: FrontmatterEntry[] | null) {
    if (!owner.isCurrent() || !view) {
      owner.writeParked(entries ?? []);
      return;
    }
    const v = view;
    const block = v.state.field(blockField, false)?.block;
    if (!block) return;
    let next: string;
    let yaml: string | null;
    if (entries === null) {
      // The whole block goes, with the line break after it.
      next = '';
      yaml = null;
    } else {
      const merged = mergeFrontmatterEntries(block.yaml, entries);
      if ('error' in merged) {
        panel.showNotice({ at: 'add', part: 'value', text: merged.error });
        return;
      }
      yaml = merged.text;
      next = `${block.bom ? '\uFEFF' : ''}---\n${yaml}${block.closing}`;
    }
    const oldEnd = entries === null && block.to < v.state.doc.length ? block.to + 1 : block.to;
    const old = v.state.sliceDoc(0, oldEnd);
    if (old === next) return;
    panel.wrote(yaml, yaml === null ? null : (parseFrontmatterEntries(yaml).entries ?? null));
    try {
      v.dispatch({ changes: minimalEdits(old, next), userEvent: 'input.properties' });
    } catch (e) {
      // The view is in the middle of another update: write right after it.
      if (retry === null)
        retry = setTimeout(() => {
          retry = null;
          write(entries);
        }, 0);
      else console.error('properties write failed', e);
    }
  }

  const panel = new PropertiesPanel(ctx, write);
  const actions = {
    showSource: () => {
      if (!view) return;
      view.focus();
      view.dispatch({ selection: { anchor: 0 }, scrollIntoView: true });
    },
    toBody: () => {
      if (!view) return;
      const block = view.state.field(blockField, false)?.block;
      const at = block ? Math.min(block.to + 1, view.state.doc.length) : 0;
      view.focus();
      view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    },
    undo: () => (view ? undo(view) : false),
  };
  const mountInto = (el: HTMLElement, v: EditorView) => {
    // The rows are drawn into the element before the editor puts it in the page, where every
    // inserted node would reach the editor's mutation observer.
    const block = v.state.field(blockField, false)?.block;
    if (block) panel.fromDocument(block.yaml, block.entries);
    panel.root = el;
    const app = mount(Panel, { target: el, props: { panel, actions } });
    return () => {
      void unmount(app);
      if (panel.root === el) panel.root = null;
    };
  };
  const widget = new PanelWidget(panel, mountInto);

  const decorationsOf = (block: Block | null): DecorationSet => {
    if (!block) return Decoration.none;
    if (options.hidden) return Decoration.set(Decoration.replace({ block: true }).range(0, block.to));
    if (block.entries === null) return Decoration.set(Decoration.widget({ widget, block: true, side: -1 }).range(0));
    return Decoration.set(Decoration.replace({ widget, block: true }).range(0, block.to));
  };

  const blockField = StateField.define<{ block: Block | null; decorations: DecorationSet }>({
    create(state) {
      const block = findBlock(state.doc);
      return { block, decorations: decorationsOf(block) };
    },
    update(value, tr) {
      if (!tr.docChanged) return value;
      const old = value.block;
      // Edits below the block leave it as it is.
      if (old && !tr.changes.touchesRange(0, old.to + 1)) {
        return { block: old, decorations: value.decorations.map(tr.changes) };
      }
      if (!old && !startsWithFence(tr.state)) return value.block === null ? value : { block: null, decorations: Decoration.none };
      const block = findBlock(tr.state.doc);
      if (old && block && old.yaml === block.yaml && old.to === block.to && old.bom === block.bom) return { block: old, decorations: value.decorations.map(tr.changes) };
      return { block, decorations: decorationsOf(block) };
    },
    provide: (f) => [
      EditorView.decorations.from(f, (v) => v.decorations),
      EditorView.atomicRanges.of((v) => {
        const b = v.state.field(f, false)?.block;
        return b && b.entries !== null ? Decoration.set(Decoration.mark({}).range(0, b.to)) : Decoration.none;
      }),
    ],
  });

  const plugin = ViewPlugin.define((v) => {
    view = v;
    const block = v.state.field(blockField).block;
    panel.fromDocument(block?.yaml ?? null, block ? block.entries : null);
    return {
      update(u) {
        view = u.view;
        const before = u.startState.field(blockField).block;
        const after = u.state.field(blockField).block;
        if (before !== after) panel.fromDocument(after?.yaml ?? null, after ? after.entries : null);
        for (const tr of u.transactions)
          for (const e of tr.effects) {
            if (e.is(refreshProperties)) panel.refresh();
            else if (e.is(propertiesCommand)) queueMicrotask(() => runCommand(e.value));
          }
      },
      destroy() {
        if (retry !== null) clearTimeout(retry);
        panel.destroy();
        if (view === v) view = null;
      },
    };
  });

  function runCommand(which: 'toggle' | 'add-field') {
    const root = panel.root;
    if (which === 'toggle') {
      root?.querySelector<HTMLElement>('.wx-fm-heading')?.click();
      return;
    }
    panel.collapsed = false;
    // The panel draws the opened rows first.
    requestAnimationFrame(() => root?.querySelector<HTMLElement>('.wx-fm-add')?.click());
  }

  return [blockField, plugin];
}

function startsWithFence(state: EditorState): boolean {
  const first = state.doc.line(1).text.replace(/^\uFEFF/, '');
  return first.trimEnd() === '---' && !/^\s/.test(first);
}
