// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { undo, history } from '@codemirror/commands';
import { mdxSyntax } from './mdx-syntax';
import {
  applyComponentEdit,
  componentCatalogue,
  importEdit,
  insertComponent,
  parseComponentTag,
  propDefault,
  propKind,
  slashComponentText,
  type Component,
} from './components';

const views: EditorView[] = [];
afterEach(() => views.splice(0).forEach((v) => v.destroy()));

function view(doc: string, cursor = doc.length) {
  const state = EditorState.create({
    doc,
    selection: { anchor: cursor },
    extensions: [history(), markdown({ base: markdownLanguage, extensions: [mdxSyntax] })],
  });
  ensureSyntaxTree(state, doc.length, 5000);
  const v = new EditorView({ state, parent: document.body });
  views.push(v);
  ensureSyntaxTree(v.state, doc.length, 5000);
  return v;
}

const starlight = componentCatalogue([], 'starlight');
const byName = (name: string) => starlight.find((c) => c.name === name)!;

const react: Component = {
  name: 'Counter',
  importPath: '~/components/Counter.tsx',
  framework: 'react',
  acceptsChildren: false,
  props: [
    { name: 'start', type: 'number', optional: true },
    { name: 'label', type: 'string', optional: false, default: '"a}b"' },
    { name: 'open', type: 'boolean', optional: true },
  ],
};

describe('prop kinds and defaults', () => {
  it.each([
    ['string[]', undefined, 'expression', ''],
    ["'a' | 'b'", undefined, 'string', 'a'],
    ['boolean', undefined, 'boolean', 'true'],
    ['number', undefined, 'number', '0'],
    ['unknown', undefined, 'string', ''],
    ['Record<string, number>', undefined, 'expression', ''],
    ["'note' | 'tip'", "'note'", 'string', 'note'],
    ['number', '{3}', 'number', '3'],
    ['StarlightIcon', undefined, 'expression', ''],
  ])('%s (default %s)', (type, dflt, kind, value) => {
    const p = { name: 'p', type, optional: true, ...(dflt ? { default: dflt } : {}) };
    expect(propKind(p)).toBe(kind);
    expect(propDefault(p, propKind(p))).toBe(value);
  });
});

describe('the catalogue', () => {
  it('puts the site first and hides a built-in of the same name', () => {
    const cat = componentCatalogue([{ name: 'Card', importPath: '~/Card.astro', props: [], acceptsChildren: true }], 'starlight');
    expect(cat.filter((c) => c.name === 'Card')).toEqual([expect.objectContaining({ importPath: '~/Card.astro' })]);
    expect(cat[0].name).toBe('Card');
    expect(componentCatalogue([], 'unknown').map((c) => c.name)).toEqual(['Image', 'Picture']);
  });
});

describe('importEdit', () => {
  const edit = (doc: string, name = 'Card', module = '@astrojs/starlight/components', named = true) => {
    const v = view(doc);
    const e = importEdit(v.state, name, module, named);
    return e && doc.slice(0, e.from) + e.insert + doc.slice(e.from);
  };
  const mod = "'@astrojs/starlight/components'";
  it.each([
    ['into empty braces', `import {} from ${mod};\n\ntext`, `import { Card } from ${mod};\n\ntext`],
    ['after a trailing comma', `import { Tabs, } from ${mod};`, `import { Tabs, Card } from ${mod};`],
    ['after the last name', `import { Tabs } from ${mod};`, `import { Tabs, Card } from ${mod};`],
    ['after the last import line', "import a from 'a';\nimport b from 'b';\n\ntext", `import a from 'a';\nimport b from 'b';\nimport { Card } from ${mod};\n\ntext`],
    ['after front matter, an empty line before text', '---\nt: 1\n---\ntext', `---\nt: 1\n---\nimport { Card } from ${mod};\n\ntext`],
    ['after front matter before a blank line', '---\nt: 1\n---\n\ntext', `---\nt: 1\n---\nimport { Card } from ${mod};\n\ntext`],
    ['at the start', 'text', `import { Card } from ${mod};\n\ntext`],
  ])('%s', (_n, doc, want) => {
    expect(edit(doc)).toBe(want);
  });

  it('reads the imports of a note whose language has no MDX syntax (source mode)', () => {
    const state = EditorState.create({ doc: `import { Tabs } from ${mod};\n\ntext`, extensions: markdown({ base: markdownLanguage }) });
    expect(importEdit(state, 'Card', '@astrojs/starlight/components', true)).toEqual({ from: 'import { Tabs'.length, insert: ', Card' });
  });

  it('adds nothing when another module binds the name', () => {
    expect(edit("import Card from '~/Card.astro';\n")).toBeNull();
    expect(edit("import { X as Card } from 'x';\n")).toBeNull();
    expect(edit('text', 'Hero', '~/Hero.astro', false)).toBe("import Hero from '~/Hero.astro';\n\ntext");
  });
});

describe('insertComponent', () => {
  it('writes fields by kind, booleans as name={true}, and defaults as they are', () => {
    const v = view('text\n');
    expect(insertComponent(v, react, ['start', 'label', 'open'], 'client:visible')).toBe(true);
    expect(v.state.doc.toString()).toBe(
      "import Counter from '~/components/Counter.tsx';\n\ntext\n<Counter start={0} label=\"a}b\" open={true} client:visible />",
    );
    // The first field is selected.
    const sel = v.state.selection.main;
    expect(v.state.sliceDoc(sel.from, sel.to)).toBe('0');
  });

  it('writes the Aside type default without inner quotes, children on their own line', () => {
    const v = view('');
    insertComponent(v, byName('Aside'), ['type'], 'none');
    expect(v.state.doc.toString()).toBe("import { Aside } from '@astrojs/starlight/components';\n<Aside type=\"note\">\n\n</Aside>");
  });

  it('keeps braces, dollars, backslashes and quotes of defaults', () => {
    const odd: Component = {
      name: 'Odd',
      importPath: '',
      acceptsChildren: false,
      props: [
        { name: 'a', type: 'string', optional: true, default: '"x${y}\\\\z"' },
        { name: 'q', type: 'string', optional: true, default: '\'say "hi"\'' },
        { name: 'e', type: 'object', optional: true, default: '[1, 2]' },
      ],
    };
    const v = view('');
    expect(insertComponent(v, odd, ['a', 'q', 'e'], 'client:load')).toBe(false);
    expect(v.state.doc.toString()).toBe('<Odd a="x${y}\\\\z" q={"say \\"hi\\""} e={[1, 2]} />');
  });

  it('gives media and only directives a value', () => {
    const v = view('');
    insertComponent(v, { ...react, importPath: '' }, [], 'client:media');
    expect(v.state.doc.toString()).toBe('<Counter client:media="(min-width: 50em)" />');
    const w = view('');
    insertComponent(w, { ...react, importPath: '' }, [], 'client:only');
    expect(w.state.doc.toString()).toBe('<Counter client:only="react" />');
  });
});

describe('applyComponentEdit', () => {
  const edit = (doc: string, raw: string, cat: Component[] = starlight) => {
    const v = view(doc);
    const from = doc.indexOf(raw);
    return { v, e: parseComponentTag(raw, from, from + raw.length, cat)! };
  };

  it('refuses a tag that changed, and changes nothing', () => {
    const raw = '<Card title="A">\nx\n</Card>';
    const { v, e } = edit(`${raw}\n`, raw);
    v.dispatch({ changes: { from: 1, insert: 'X' } });
    const before = v.state.doc.toString();
    expect(applyComponentEdit(v, e, e.component, ['title'], 'none', e.propValues, e.children)).toEqual({ ok: false, imported: false });
    expect(v.state.doc.toString()).toBe(before);
  });

  it('keeps a self-closing tag, children byte for byte, booleans bare, directives after props', () => {
    const raw = '<Counter open label="x" client:visible />';
    const { v, e } = edit(`${raw}`, raw, [{ ...react, importPath: '' }]);
    expect(e.directive).toBe('client:visible');
    const res = applyComponentEdit(v, e, e.component, ['open', 'label', 'start'], e.directive, e.propValues, e.children);
    expect(res).toEqual({ ok: true, imported: false });
    expect(v.state.doc.toString()).toBe('<Counter start={0} label="x" open client:visible />');

    const body = '<Card title="A">\n  line *one*\n\n  two\n</Card>';
    const c = edit(`import { Card } from '@astrojs/starlight/components';\n\n${body}`, body);
    applyComponentEdit(c.v, c.e, c.e.component, ['title', 'icon'], 'client:load', c.e.propValues, c.e.children);
    expect(c.v.state.doc.toString()).toContain('<Card title="A" icon={undefined}>\n  line *one*\n\n  two\n</Card>');
  });

  it('adds the import when it is missing, and keeps a directive value as written', () => {
    const raw = "<Counter client:only='preact' />";
    const { v, e } = edit(`text\n\n${raw}`, raw, [react]);
    expect(applyComponentEdit(v, e, react, [], 'client:only', {}, null)).toEqual({ ok: true, imported: true });
    expect(v.state.doc.toString()).toBe("import Counter from '~/components/Counter.tsx';\n\ntext\n\n<Counter client:only='preact' />");
  });
});

describe('parseComponentTag', () => {
  it.each([['<>x</>'], ['</Card>'], ['Card'], ['<Card title="x />']])('answers nothing for %s', (text) => {
    expect(parseComponentTag(text, 0, text.length, starlight)).toBeNull();
  });

  it('makes up an unknown component, a framework one when it has a directive', () => {
    const e = parseComponentTag('<Chart data={d} title="t" client:idle>\n x \n</Chart >\n', 0, 40, starlight)!;
    expect(e.component).toMatchObject({ name: 'Chart', importPath: '', framework: 'react', acceptsChildren: true });
    expect(e.component.props.map((p) => [p.name, p.type])).toEqual([['data', 'unknown'], ['title', 'string']]);
    expect(e.enabledProps).toEqual(['data', 'title']);
    expect(e.propValues).toEqual({ data: { kind: 'expression', value: '{d}' }, title: { kind: 'string', value: '"t"' } });
    expect(e.children).toBe('\n x \n');
  });
});

describe('slashComponentText', () => {
  it.each([
    ['Badge', '<Badge text="" />', 13],
    ['LinkCard', '<LinkCard title="" href="" />', 17],
    ['Steps', '<Steps>\n\n</Steps>', 8],
    ['Picture', '<Picture src="" alt="" />', 14],
  ])('%s', (name, text, caret) => {
    const c = name === 'Picture' ? componentCatalogue([], 'x')[1] : byName(name);
    expect(slashComponentText(c)).toEqual({ text, caret });
  });
});
