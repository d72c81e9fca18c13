// The components an MDX note can use and the text they become: the catalogue (the site's own
// plus well-known built-ins), prop kinds and defaults, the import line a component needs, the
// tag inserted with snippet fields, the rewrite of an edited tag and the reading of a tag back
// into the builder's form.

import { ensureSyntaxTree, language, syntaxTree } from '@codemirror/language';
import type { Tree } from '@lezer/common';
import type { MarkdownParser } from '@lezer/markdown';
import { snippet } from '@codemirror/autocomplete';
import { type EditorState, type TransactionSpec } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { readJsxTag } from './mdx-scan';
import { mdxParser } from './mdx-syntax';
import { frontmatterEndWithin20k } from './code-places';

export type ComponentProp = { name: string; type: string; optional: boolean; default?: string };

export type Component = {
  name: string;
  importPath: string;
  /// "named" for a named import; absent for a default import.
  importKind?: 'named';
  /// Absent counts as "astro".
  framework?: string;
  acceptsChildren: boolean;
  props: ComponentProp[];
};

export type PropKind = 'string' | 'number' | 'boolean' | 'expression';
export type PropValue = { kind: 'boolean' | 'string' | 'expression'; value: string };

/// A tag read for editing, kept while the builder is open.
export type ComponentEdit = {
  from: number;
  to: number;
  expectedRaw: string;
  component: Component;
  enabledProps: string[];
  directive: string;
  /// The directive's value as written (quotes or braces included), '' when bare.
  directiveValue: string;
  propValues: Record<string, PropValue>;
  /// The text between the tags, or null for a self-closing tag.
  children: string | null;
};

/// The client directives, in the order the builder lists them.
export const clientDirectives: readonly { value: string; label: string }[] = [
  { value: 'none', label: 'None (static)' },
  { value: 'client:idle', label: 'client:idle' },
  { value: 'client:load', label: 'client:load' },
  { value: 'client:visible', label: 'client:visible' },
  { value: 'client:media', label: 'client:media' },
  { value: 'client:only', label: 'client:only' },
];
const directiveNames = new Set(clientDirectives.slice(1).map((d) => d.value));

const prop = (name: string, type: string, optional: boolean, dflt?: string): ComponentProp =>
  dflt === undefined ? { name, type, optional } : { name, type, optional, default: dflt };

const assets = (name: string, props: ComponentProp[]): Component => ({
  name,
  importPath: 'astro:assets',
  importKind: 'named',
  framework: 'astro',
  acceptsChildren: false,
  props,
});

const imageBuiltIns: Component[] = [
  assets('Image', [
    prop('src', 'ImageMetadata | string', false),
    prop('alt', 'string', false),
    prop('width', 'number', true),
    prop('height', 'number', true),
    prop('loading', "'lazy' | 'eager'", true),
  ]),
  assets('Picture', [
    prop('src', 'ImageMetadata | string', false),
    prop('alt', 'string', false),
    prop('formats', "('avif' | 'webp' | 'png' | 'jpeg')[]", true),
    prop('widths', 'number[]', true),
  ]),
];

// Starlight's props are optional unless marked required ("!").
const starlight = (name: string, children: boolean, props: [string, string, string?][] = []): Component => ({
  name,
  importPath: '@astrojs/starlight/components',
  importKind: 'named',
  framework: 'astro',
  acceptsChildren: children,
  props: props.map(([n, type, d]) => prop(n.replace('!', ''), type, !n.endsWith('!'), d)),
});

const starlightBuiltIns: Component[] = [
  starlight('Aside', true, [['type', "'note' | 'tip' | 'caution' | 'danger'", "'note'"], ['title', 'string'], ['icon', 'StarlightIcon']]),
  starlight('Badge', false, [
    ['text!', 'string'],
    ['variant', "'note' | 'danger' | 'success' | 'caution' | 'tip' | 'default'", "'default'"],
    ['size', "'small' | 'medium' | 'large'"],
  ]),
  starlight('Card', true, [['title!', 'string'], ['icon', 'StarlightIcon']]),
  starlight('CardGrid', true, [['stagger', 'boolean']]),
  starlight('Code', false, [['code!', 'string'], ['lang', 'string'], ['title', 'string'], ['mark', 'string | string[]']]),
  starlight('FileTree', true),
  starlight('Icon', false, [['name!', 'StarlightIcon'], ['label', 'string'], ['size', 'string'], ['color', 'string']]),
  starlight('LinkButton', true, [
    ['href!', 'string'],
    ['variant', "'primary' | 'secondary' | 'minimal'", "'primary'"],
    ['icon', 'StarlightIcon'],
    ['iconPlacement', "'start' | 'end'"],
  ]),
  starlight('LinkCard', false, [['title!', 'string'], ['href!', 'string'], ['description', 'string']]),
  starlight('Steps', true),
  starlight('TabItem', true, [['label!', 'string'], ['icon', 'StarlightIcon']]),
  starlight('Tabs', true, [['syncKey', 'string']]),
];

// A scanned record as the component scan delivers it, checked field by field.
function asComponent(raw: unknown): Component | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.name !== 'string' || r.name === '') return null;
  const props = Array.isArray(r.props)
    ? r.props.flatMap((p) => {
        const q = p as Record<string, unknown>;
        if (!q || typeof q.name !== 'string') return [];
        return [prop(q.name, typeof q.type === 'string' ? q.type : 'unknown', q.optional !== false, typeof q.default === 'string' ? q.default : undefined)];
      })
    : [];
  return {
    name: r.name,
    importPath: typeof r.importPath === 'string' ? r.importPath : '',
    ...(r.importKind === 'named' ? { importKind: 'named' as const } : {}),
    framework: typeof r.framework === 'string' ? r.framework : 'astro',
    acceptsChildren: r.acceptsChildren === true,
    props,
  };
}

/// The site's scanned components in their order, then the Starlight built-ins (for a Starlight
/// site) and the image built-ins; a built-in of a name the site has is left out.
export function componentCatalogue(scanned: readonly unknown[], themeFamily: string): Component[] {
  const own = scanned.map(asComponent).filter((c): c is Component => c !== null);
  const names = new Set(own.map((c) => c.name));
  const builtIns = [...(themeFamily === 'starlight' ? starlightBuiltIns : []), ...imageBuiltIns];
  return [...own, ...builtIns.filter((c) => !names.has(c.name))];
}

const hasWord = (text: string, word: string) => new RegExp(`\\b${word}\\b`).test(text);

/// How a prop's value is written, from its type text.
export function propKind(p: ComponentProp): PropKind {
  const type = p.type.toLowerCase().trim();
  if (type.includes('[]') || /^(array<|readonly |\{|record<)/.test(type)) return 'expression';
  const quoted = /['"]/.test(type);
  if (hasWord(type, 'boolean') && !quoted) return 'boolean';
  if (hasWord(type, 'number') && !quoted) return 'number';
  if (hasWord(type, 'string') || quoted || type === 'unknown' || type === '') return 'string';
  return 'expression';
}

const unwrapBraces = (v: string) => (v.startsWith('{') && v.endsWith('}') ? v.slice(1, -1).trim() : v);

const QUOTED = /^(?:'([^']*)'|"([^"]*)")$/;
const FIRST_QUOTED = /'([^']*)'|"([^"]*)"/;

/// The value a prop starts with in the builder and in an inserted tag.
export function propDefault(p: ComponentProp, kind: PropKind): string {
  if (p.default !== undefined) {
    // An expression default is written in braces ("{3}"); braces inside a value stay.
    const d = unwrapBraces(p.default.trim());
    const q = kind === 'string' ? QUOTED.exec(d) : null;
    return q ? (q[1] ?? q[2]) : d;
  }
  const first = FIRST_QUOTED.exec(p.type);
  if (first) return unwrapBraces((first[1] ?? first[2]).trim());
  return kind === 'boolean' ? 'true' : kind === 'number' ? '0' : '';
}

export type ImportEdit = { from: number; insert: string };

const IMPORT = /^import\s+(?:([A-Za-z_$][\w$]*)\s*,?\s*)?(?:\{([^}]*)\})?\s*from\s*(?:'([^']*)'|"([^"]*)")/;

/// The local names bound by the braces of an import ("a as b" binds b).
export function braceBindings(list: string): string[] {
  return list
    .split(',')
    .map((b) => b.trim())
    .filter((b) => b !== '')
    .map((b) => {
      const as = /\sas\s+([A-Za-z_$][\w$]*)\s*$/.exec(b);
      return as ? as[1] : b;
    });
}

// The tree whose top-level statements are the note's imports: the editor's own with the MDX
// syntax (parsed to the end, also past where the background parser has got to), or, in source
// mode, where the plain Markdown language knows no imports, the note parsed as MDX on its own.
function importTree(state: EditorState): Tree {
  const parser = state.facet(language)?.parser as MarkdownParser | undefined;
  if (parser?.nodeSet?.types.some((t) => t.name === 'MDXImport'))
    return ensureSyntaxTree(state, state.doc.length, 200) ?? syntaxTree(state);
  return mdxParser().parse(state.doc.toString());
}

/// The edit that makes `name` available from `module`, or null when the note binds it already.
export function importEdit(state: EditorState, name: string, module: string, named: boolean): ImportEdit | null {
  let lastEnd = -1;
  let merge: ImportEdit | null = null;
  const tree = importTree(state);
  for (let n = tree.topNode.firstChild; n; n = n.nextSibling) {
    if (n.name !== 'MDXImport') continue;
    lastEnd = Math.max(lastEnd, n.to);
    const text = state.sliceDoc(n.from, n.to);
    const m = IMPORT.exec(text);
    if (!m) continue;
    if (m[1] === name || (m[2] !== undefined && braceBindings(m[2]).includes(name))) return null;
    const from = m[3] ?? m[4];
    if (named && !merge && m[2] !== undefined && from === module) {
      const open = n.from + text.indexOf('{', m[1] ? m[0].indexOf(m[1], 6) + m[1].length : 0);
      const inside = m[2];
      const lastChar = inside.trimEnd().length;
      if (lastChar === 0) merge = { from: open + 1, insert: ` ${name} ` };
      else merge = { from: open + 1 + lastChar, insert: inside.trimEnd().endsWith(',') ? ` ${name}` : `, ${name}` };
    }
  }
  if (merge) return merge;
  const statement = named ? `import { ${name} } from '${module}';` : `import ${name} from '${module}';`;
  if (lastEnd >= 0) return { from: state.doc.lineAt(lastEnd).to, insert: '\n' + statement };
  const at = Math.max(0, frontmatterEndWithin20k(state.doc));
  const next = state.doc.lineAt(at);
  const blank = next.from === at ? next.text.trim() === '' : false;
  return { from: at, insert: statement + '\n' + (blank ? '' : '\n') };
}

const isAstro = (c: Component) => (c.framework ?? 'astro') === 'astro';

/// The value a newly written directive carries: a media query or the framework to render with.
function directiveText(directive: string, c: Component, field: (v: string) => string): string {
  if (directive === 'client:media') return `${directive}="${field('(min-width: 50em)')}"`;
  if (directive === 'client:only') return `${directive}="${field(c.framework ?? 'react')}"`;
  return directive;
}

// A string value as MDX takes it: quoted, or as a JSON string when it holds a double quote.
const stringAttr = (name: string, value: string) => (value.includes('"') ? `${name}={${JSON.stringify(value)}}` : `${name}="${value}"`);

/// The text that replaces an edited tag: the enabled props of the component in its order, then
/// the other enabled names, then the directive (framework components only).
export function componentText(
  c: Component,
  enabled: readonly string[],
  directive: string,
  previous: Record<string, PropValue>,
  children: string | null,
  directiveValue = '',
  previousDirective = 'none',
): string {
  const on = new Set(enabled);
  const attrs: string[] = [];
  const written = (name: string, v: PropValue) => (v.kind === 'boolean' ? name : `${name}=${v.value}`);
  for (const p of c.props) {
    if (!on.has(p.name)) continue;
    const had = previous[p.name];
    if (had) {
      attrs.push(written(p.name, had));
      continue;
    }
    const kind = propKind(p);
    const d = propDefault(p, kind);
    if (kind === 'boolean') attrs.push(p.name);
    else if (kind === 'string') attrs.push(stringAttr(p.name, d));
    else attrs.push(`${p.name}={${d === '' ? 'undefined' : d}}`);
  }
  const declared = new Set(c.props.map((p) => p.name));
  for (const name of enabled) {
    if (declared.has(name)) continue;
    const had = previous[name];
    attrs.push(had ? written(name, had) : name);
  }
  if (!isAstro(c) && directive !== 'none' && directiveNames.has(directive)) {
    if (directive === previousDirective && directiveValue !== '') attrs.push(`${directive}=${directiveValue}`);
    else attrs.push(directiveText(directive, c, (v) => v));
  }
  const list = attrs.map((a) => ' ' + a).join('');
  return children !== null ? `<${c.name}${list}>${children}</${c.name}>` : `<${c.name}${list} />`;
}

// Braces have a meaning in snippet templates; inside fields they cannot be escaped, so they
// travel as private-use stand-ins and are put back in the same transaction.
const OPEN = '\uE000';
const CLOSE = '\uE001';
const fieldText = (v: string) => v.replace(/\{/g, OPEN).replace(/\}/g, CLOSE);

/// The snippet template of an inserted component.
export function insertTemplate(c: Component, enabled: readonly string[], directive: string): string {
  const on = new Set(enabled);
  let n = 0;
  const field = (v: string) => `\${${++n}:${fieldText(v)}}`;
  const attrs: string[] = [];
  for (const p of c.props) {
    if (!on.has(p.name)) continue;
    const kind = propKind(p);
    const d = propDefault(p, kind);
    if (kind === 'string')
      attrs.push(d.includes('"') ? `${p.name}=\\{"${field(JSON.stringify(d).slice(1, -1))}"\\}` : `${p.name}="${field(d)}"`);
    else attrs.push(`${p.name}=\\{${field(d)}\\}`);
  }
  if (!isAstro(c) && directive !== 'none' && directiveNames.has(directive)) attrs.push(directiveText(directive, c, field));
  const list = attrs.map((a) => ' ' + a).join('');
  return c.acceptsChildren
    ? `<${c.name}${list}>\n\${${n + 1}}\n</${c.name}>\${0}`
    : `<${c.name}${list} />\${0}`;
}

/// Inserts the component at the main selection with its props as snippet fields, adding its
/// import first; answers whether an import was added.
export function insertComponent(view: EditorView, c: Component, enabled: readonly string[], directive: string): boolean {
  let { from, to } = view.state.selection.main;
  const edit = c.importPath ? importEdit(view.state, c.name, c.importPath, c.importKind === 'named') : null;
  if (edit) {
    view.dispatch({ changes: { from: edit.from, insert: edit.insert }, userEvent: 'input.complete' });
    const len = edit.insert.length;
    if (edit.from <= from) from += len;
    if (edit.from <= to) to += len;
  }
  applySnippet(view, insertTemplate(c, enabled, directive), from, to);
  view.focus();
  return edit !== null;
}

// Applies a template and, in the same transaction, puts back the braces of field defaults.
function applySnippet(view: EditorView, template: string, from: number, to: number) {
  let built: import('@codemirror/state').Transaction | null = null;
  snippet(template)({ state: view.state, dispatch: (tr) => (built = tr) }, null, from, to);
  if (!built) return;
  const tr = built as import('@codemirror/state').Transaction;
  const text = tr.newDoc.sliceString(0);
  const fixes: { from: number; to: number; insert: string }[] = [];
  for (let i = text.indexOf(OPEN); i >= 0; i = text.indexOf(OPEN, i + 1)) fixes.push({ from: i, to: i + 1, insert: '{' });
  for (let i = text.indexOf(CLOSE); i >= 0; i = text.indexOf(CLOSE, i + 1)) fixes.push({ from: i, to: i + 1, insert: '}' });
  const specs: TransactionSpec[] = [{ changes: tr.changes, selection: tr.selection, effects: tr.effects, scrollIntoView: true, userEvent: 'input.complete' }];
  // Same-length replacements: the fields and the selection keep their places.
  if (fixes.length) specs.push({ changes: fixes, selection: tr.selection, sequential: true });
  view.dispatch(view.state.update(...specs));
}

/// Replaces the edited tag with the builder's choices; nothing changes when the note no longer
/// holds the text that was read.
export function applyComponentEdit(
  view: EditorView,
  edit: ComponentEdit,
  c: Component,
  enabled: readonly string[],
  directive: string,
  propValues: Record<string, PropValue>,
  children: string | null,
): { ok: boolean; imported: boolean } {
  const doc = view.state.doc;
  if (edit.from < 0 || edit.to > doc.length || edit.from >= edit.to) return { ok: false, imported: false };
  if (view.state.sliceDoc(edit.from, edit.to) !== edit.expectedRaw) return { ok: false, imported: false };
  let { from, to } = edit;
  const imp = c.importPath ? importEdit(view.state, c.name, c.importPath, c.importKind === 'named') : null;
  if (imp) {
    view.dispatch({ changes: { from: imp.from, insert: imp.insert }, userEvent: 'input.complete' });
    if (imp.from <= from) {
      from += imp.insert.length;
      to += imp.insert.length;
    }
  }
  const insert = componentText(c, enabled, directive, propValues, children, edit.directiveValue, edit.directive);
  view.dispatch({ changes: { from, to, insert }, selection: { anchor: from + insert.length }, userEvent: 'input' });
  view.focus();
  return { ok: true, imported: imp !== null };
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/// The tag at the start of `text` read for editing, or null for a fragment, a closing tag or
/// text that is no tag.
export function parseComponentTag(text: string, from: number, to: number, catalogue: readonly Component[]): ComponentEdit | null {
  const tag = readJsxTag(text, 0);
  if (!tag || tag.closing || tag.name === '') return null;
  let directive = 'none';
  let directiveValue = '';
  const enabledProps: string[] = [];
  const propValues: Record<string, PropValue> = {};
  for (const a of tag.attrs) {
    const value = a.kind === 'boolean' ? '' : text.slice(a.valueFrom, a.valueTo);
    if (directiveNames.has(a.name)) {
      [directive, directiveValue] = [a.name, value];
      continue;
    }
    enabledProps.push(a.name);
    propValues[a.name] = { kind: a.kind, value };
  }
  const component = catalogue.find((c) => c.name === tag.name) ?? {
    name: tag.name,
    importPath: '',
    framework: directive !== 'none' ? 'react' : 'astro',
    acceptsChildren: !tag.selfClosing,
    props: tag.attrs
      .filter((a) => !directiveNames.has(a.name))
      .map((a) => prop(a.name, a.kind === 'expression' ? 'unknown' : 'string', true)),
  };
  let children: string | null = null;
  if (!tag.selfClosing) {
    const rest = text.slice(tag.end);
    const close = new RegExp(`</${escapeRegExp(tag.name)}\\s*>\\s*$`).exec(rest);
    children = close ? rest.slice(0, close.index) : rest;
  }
  return { from, to, expectedRaw: text, component, enabledProps, directive, directiveValue, propValues, children };
}

/// The tag the slash menu inserts and the caret's offset in it: up to three required props of
/// simple types, the caret in the first string value, else on the empty line or at the end.
export function slashComponentText(c: Component): { text: string; caret: number } {
  const simple = c.props.filter((p) => !p.optional && /string|number|boolean|['"]/.test(p.type)).slice(0, 3);
  let text = `<${c.name}`;
  let caret = -1;
  for (const p of simple) {
    text += ' ';
    if (p.type.includes('boolean')) text += p.name;
    else if (p.type.includes('number') && !/string|['"]/.test(p.type)) text += `${p.name}={0}`;
    else {
      text += `${p.name}=""`;
      if (caret < 0) caret = text.length - 1;
    }
  }
  if (c.acceptsChildren) {
    text += '>';
    if (caret < 0) caret = text.length + 1;
    return { text: `${text}\n\n</${c.name}>`, caret };
  }
  text += ' />';
  return { text, caret: caret < 0 ? text.length : caret };
}
