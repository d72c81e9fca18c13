// The find bar: the app's own panel over CodeMirror's search engine (its query, match finding and
// commands). Typing searches from where the search started, the count stops at 1,000, and a
// found match is kept in view while images and widgets above it finish loading.

import {
  SearchQuery,
  closeSearchPanel,
  findNext,
  findPrevious,
  getSearchQuery,
  openSearchPanel,
  replaceAll,
  replaceNext,
  search,
  searchPanelOpen,
  selectMatches,
  setSearchQuery,
} from '@codemirror/search';
import type { Extension } from '@codemirror/state';
import { EditorView, type Panel, type ViewUpdate } from '@codemirror/view';

/// The most matches the count shows.
export const findMatchCap = 1000;
const SETTLE_MS = [60, 200, 450, 900];

const bars = new WeakMap<EditorView, FindBar>();
// Set just before CodeMirror builds the panel, read by its constructor.
let withReplaceRow = false;

type Flag = 'caseSensitive' | 'wholeWord' | 'regexp';

// The plain-text cursor compares character by character and is many times slower than the
// pattern cursor over a long note; the count asks for the same text as an escaped pattern.
function countingQuery(query: SearchQuery): SearchQuery {
  if (query.regexp) return query;
  return new SearchQuery({
    search: query.search.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'),
    caseSensitive: query.caseSensitive,
    wholeWord: query.wholeWord,
    regexp: true,
  });
}

/// The count's text for a query: empty, "Invalid pattern", "No results", "n of total" or
/// "total results", the total capped at 1,000 (written "1000+").
export function findCountText(view: EditorView | { state: EditorView['state'] }, query: SearchQuery): { text: string; none: boolean } {
  if (query.search === '') return { text: '', none: false };
  if (!query.valid) return { text: 'Invalid pattern', none: true };
  const { state } = view;
  const main = state.selection.main;
  const cursor = countingQuery(query).getCursor(state);
  let total = 0;
  let current = 0;
  let capped = false;
  for (let next = cursor.next(); !next.done; next = cursor.next()) {
    if (total === findMatchCap) {
      capped = true;
      break;
    }
    total++;
    if (current === 0 && next.value.from === main.from && next.value.to === main.to) current = total;
  }
  if (total === 0) return { text: 'No results', none: true };
  const all = capped ? `${findMatchCap}+` : String(total);
  if (current > 0) return { text: `${current} of ${all}`, none: false };
  return { text: `${all} ${total === 1 && !capped ? 'result' : 'results'}`, none: false };
}

function button(cls: string, label: string, text: string, run: () => void): HTMLButtonElement {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = `wx-find-btn ${cls}`;
  b.title = label;
  b.setAttribute('aria-label', label);
  b.textContent = text;
  // The focus stays in the field the user is typing in.
  b.addEventListener('mousedown', (e) => e.preventDefault());
  b.addEventListener('click', run);
  return b;
}

function input(label: string, placeholder: string): HTMLInputElement {
  const i = document.createElement('input');
  i.className = 'wx-find-input';
  i.title = label;
  i.setAttribute('aria-label', label);
  i.placeholder = placeholder;
  i.spellcheck = false;
  return i;
}

class FindBar implements Panel {
  dom: HTMLElement;
  top = true;
  private find: HTMLInputElement;
  private replace: HTMLInputElement;
  private count: HTMLElement;
  private toggles: Record<Flag, HTMLButtonElement>;
  private replaceToggle: HTMLButtonElement;
  private replaceRow: HTMLElement;
  private flags: Record<Flag, boolean>;
  private origin: number;
  private settle = 0;

  constructor(private view: EditorView) {
    const query = getSearchQuery(view.state);
    this.flags = { caseSensitive: query.caseSensitive, wholeWord: query.wholeWord, regexp: query.regexp };
    this.origin = view.state.selection.main.from;

    this.dom = document.createElement('div');
    this.dom.className = 'wx-find';
    this.dom.setAttribute('role', 'search');
    const row = this.dom.appendChild(document.createElement('div'));
    row.className = 'wx-find-row';
    this.find = input('Find in entry', 'Find');
    this.find.setAttribute('main-field', 'true');
    this.find.value = query.search;
    this.count = document.createElement('span');
    this.count.className = 'wx-find-count';
    this.count.setAttribute('aria-live', 'polite');
    const toggle = (flag: Flag, cls: string, label: string, text: string) =>
      button(cls, label, text, () => {
        this.flags[flag] = !this.flags[flag];
        this.commit(true);
      });
    this.toggles = {
      caseSensitive: toggle('caseSensitive', 'wx-find-toggle', 'Match case', 'Aa'),
      wholeWord: toggle('wholeWord', 'wx-find-toggle wx-find-word', 'Whole word', 'ab'),
      regexp: toggle('regexp', 'wx-find-toggle', 'Regular expression', '.*'),
    };
    this.replaceToggle = button('wx-find-text', 'Replace', 'Replace', () => this.setReplaceRow(this.replaceRow.hidden));
    row.append(
      this.find,
      this.count,
      this.toggles.caseSensitive,
      this.toggles.wholeWord,
      this.toggles.regexp,
      button('wx-find-nav', 'Previous match (Shift+Enter)', '↑', () => this.run(findPrevious)),
      button('wx-find-nav', 'Next match (Enter)', '↓', () => this.run(findNext)),
      button('wx-find-text', 'Select every match (Alt+Enter)', 'Find all', () => this.findAll()),
      this.replaceToggle,
      button('wx-find-close', 'Close (Esc)', '×', () => this.close()),
    );

    this.replaceRow = this.dom.appendChild(document.createElement('div'));
    this.replaceRow.className = 'wx-find-row wx-find-replace';
    this.replace = input('Replace with', 'Replace with');
    this.replace.value = query.replace;
    this.replaceRow.append(
      this.replace,
      button('wx-find-text', 'Replace this match (Enter)', 'Replace', () => this.run(replaceNext)),
      button('wx-find-text', 'Replace every match (Ctrl+Alt+Enter)', 'Replace all', () => this.run(replaceAll)),
    );
    this.replaceRow.hidden = !withReplaceRow;
    withReplaceRow = false;

    this.find.addEventListener('input', () => this.commit(true));
    this.replace.addEventListener('input', () => this.commit(false));
    this.find.addEventListener('keydown', (e) => this.findKey(e));
    this.replace.addEventListener('keydown', (e) => this.replaceKey(e));
    this.redrawToggles();
    bars.set(view, this);
  }

  mount() {
    this.find.focus();
    this.find.select();
    this.refreshCount();
    if (this.find.value !== '')
      queueMicrotask(() => {
        if (this.view.dom.isConnected && bars.get(this.view) === this) this.commit(true);
      });
  }

  destroy() {
    if (bars.get(this.view) === this) bars.delete(this.view);
  }

  update(update: ViewUpdate) {
    let keep = false;
    let queryChanged = false;
    for (const tr of update.transactions) {
      if (tr.selection) {
        if (tr.isUserEvent('select.search') || tr.isUserEvent('input.replace')) keep = true;
        if (!tr.isUserEvent('select.search')) this.origin = tr.selection.main.from;
      }
      for (const e of tr.effects)
        if (e.is(setSearchQuery)) {
          queryChanged = true;
          this.takeQuery(e.value);
        }
    }
    if (keep) this.keepInView();
    if (queryChanged || update.docChanged || update.selectionSet) this.refreshCount();
  }

  /// Shows the replace row and focuses its field, or focuses the find field.
  focus(replace: boolean) {
    if (replace) this.setReplaceRow(true);
    else {
      this.find.focus();
      this.find.select();
    }
  }

  private takeQuery(q: SearchQuery) {
    if (this.find.value !== q.search) this.find.value = q.search;
    if (this.replace.value !== q.replace) this.replace.value = q.replace;
    this.flags = { caseSensitive: q.caseSensitive, wholeWord: q.wholeWord, regexp: q.regexp };
    this.redrawToggles();
  }

  private query(): SearchQuery {
    return new SearchQuery({
      search: this.find.value,
      replace: this.replace.value,
      ...this.flags,
      // Escapes such as "\n" are taken as typed unless the search is a regular expression.
      literal: !this.flags.regexp,
    });
  }

  private commit(jump: boolean) {
    const query = this.query();
    if (!query.eq(getSearchQuery(this.view.state))) this.view.dispatch({ effects: setSearchQuery.of(query) });
    this.redrawToggles();
    if (jump) this.jumpToNearest(query);
    this.refreshCount();
  }

  private jumpToNearest(query: SearchQuery) {
    if (!query.valid || query.search === '') return;
    const { state } = this.view;
    const after = query.getCursor(state, this.origin).next();
    const found = after.done ? query.getCursor(state).next() : after;
    if (found.done) {
      const main = state.selection.main;
      if (!(main.empty && main.head === this.origin))
        this.view.dispatch({ selection: { anchor: this.origin }, userEvent: 'select.search' });
      return;
    }
    const { from, to } = found.value;
    this.view.dispatch({
      selection: { anchor: from, head: to },
      effects: EditorView.scrollIntoView(from, { y: 'center' }),
      userEvent: 'select.search',
    });
  }

  private run(command: (view: EditorView) => boolean) {
    this.commit(false);
    command(this.view);
  }

  private findAll() {
    this.commit(false);
    if (selectMatches(this.view)) this.view.focus();
  }

  private close() {
    closeSearchPanel(this.view);
    this.view.focus();
  }

  private setReplaceRow(show: boolean) {
    this.replaceRow.hidden = !show;
    this.redrawToggles();
    const field = show ? this.replace : this.find;
    field.focus();
    field.select();
  }

  private findKey(e: KeyboardEvent) {
    if (e.key === 'Enter' && e.altKey && !e.ctrlKey && !e.metaKey) this.findAll();
    else if (e.key === 'Enter' && e.shiftKey) this.run(findPrevious);
    else if (e.key === 'Enter') this.run(findNext);
    else if (e.key === 'Escape') this.close();
    else return;
    e.preventDefault();
    e.stopPropagation();
  }

  private replaceKey(e: KeyboardEvent) {
    if (e.key === 'Enter' && e.altKey && (e.ctrlKey || e.metaKey)) this.run(replaceAll);
    else if (e.key === 'Enter') this.run(replaceNext);
    else if (e.key === 'Escape') this.close();
    else return;
    e.preventDefault();
    e.stopPropagation();
  }

  private redrawToggles() {
    for (const flag of Object.keys(this.toggles) as Flag[]) {
      this.toggles[flag].classList.toggle('on', this.flags[flag]);
      this.toggles[flag].setAttribute('aria-pressed', String(this.flags[flag]));
    }
    this.replaceToggle.classList.toggle('on', !this.replaceRow.hidden);
  }

  private refreshCount() {
    const { text, none } = findCountText(this.view, this.query());
    this.count.textContent = text;
    this.count.classList.toggle('none', none);
  }

  /// Corrects the scroll while the layout above the match settles; a newer pass replaces this one.
  private keepInView() {
    const pass = ++this.settle;
    const selection = this.view.state.selection.main;
    for (const ms of SETTLE_MS)
      setTimeout(() => {
        const view = this.view;
        if (pass !== this.settle || !view.dom.isConnected || !view.state.selection.main.eq(selection)) return;
        const at = view.coordsAtPos(selection.from);
        const scroller = view.scrollDOM.getBoundingClientRect();
        const panelBottom = Math.max(scroller.top, this.dom.getBoundingClientRect().bottom);
        if (at && at.top >= panelBottom && at.bottom <= scroller.bottom) return;
        view.dispatch({ effects: EditorView.scrollIntoView(selection.from, { y: 'center' }) });
      }, ms);
  }
}

/// Opens the find bar (with the replace row when `replace`), or, when it is open, focuses it.
export function openFindBarPanel(view: EditorView, replace = false): boolean {
  const wasOpen = searchPanelOpen(view.state);
  if (!wasOpen) withReplaceRow = replace;
  const done = openSearchPanel(view);
  withReplaceRow = false;
  if (wasOpen) bars.get(view)?.focus(replace);
  return done;
}

/// CodeMirror's search with the app's panel at the top, matches scrolled to the centre.
export function findBarExtension(): Extension {
  return search({
    top: true,
    createPanel: (view) => new FindBar(view),
    scrollToMatch: (range) => EditorView.scrollIntoView(range, { y: 'center' }),
  });
}
