// The MDX editing extension of live preview: the Markdown language with the MDX syntax, its
// highlighting, the component chips, the component checks, the import strip and the slash menu
// with the site's components. Source mode leaves all of it out.

import { Prec, type Extension } from '@codemirror/state';
import { markdownLanguage } from '@codemirror/lang-markdown';
import { languages } from '@codemirror/language-data';
import { app } from '../core/state.svelte';
import { componentCatalogue, type Component } from './components';
import { noSyntaxFolds } from './folds';
import { mdxChecks } from './mdx-checks';
import { mdxChips } from './mdx-chips';
import { mdxImportStrip } from './mdx-imports';
import { mdxHighlighting, mdxMarkdown } from './mdx-syntax';
import { slashMenu, type ComponentSource } from './slash-menu';

let cached: { scanned: unknown; family: string; list: Component[] } | null = null;

/// The catalogue of the open project: its scanned components and the built-ins of its theme.
export function appCatalogue(): Component[] {
  if (!cached || cached.scanned !== app.components || cached.family !== app.themeFamily)
    cached = { scanned: app.components, family: app.themeFamily, list: componentCatalogue(app.components, app.themeFamily) };
  return cached.list;
}

const appSource: ComponentSource = () => ({ getComponents: appCatalogue });

// The options of the note language (fenced-code languages, no syntax folds, the app's own keys
// and paste), with the MDX syntax added.
const mdxLanguage = () =>
  mdxMarkdown({
    base: markdownLanguage,
    codeLanguages: languages,
    addKeymap: false,
    pasteURLAsLink: false,
    extensions: [noSyntaxFolds],
  });

/// Everything an MDX note adds to live preview, in its order.
export function mdxSupport(source: ComponentSource = appSource): Extension {
  const catalogue = () => source().getComponents();
  return [Prec.high(mdxLanguage()), mdxHighlighting, mdxChips(catalogue), mdxChecks(catalogue), mdxImportStrip(), slashMenu(source)];
}
