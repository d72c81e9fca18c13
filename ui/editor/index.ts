// The extension stacks of the editor, as ordered slot tables. The order is the order of
// installation, which decides keymaps and event handlers (earlier wins at equal precedence).
// A slot whose feature has not landed yet builds nothing.

import type { Compartment, Extension } from '@codemirror/state';
import { EditorView, drawSelection, dropCursor, placeholder } from '@codemirror/view';
import { history } from '@codemirror/commands';
import { markdownLanguage } from '@codemirror/lang-markdown';
import { markdownStoppingAtBlocks } from './block-stops';
import { languages } from '@codemirror/language-data';
import type { EditorMode } from '../core/state.svelte';
import { isFeatureOn, type DialectFeature, type SiteDialect } from '../core/dialect/features';
import {
  brokenLinksCompartment,
  brokenLinksConfig,
  commentsCompartment,
  commentsConfig,
  indentCompartment,
  indentConfig,
  lineClassesCompartment,
  lineClassesConfig,
  modeCompartment,
  modeConfig,
  spellAttribute,
  spellAttributeCompartment,
  unrenderedCompartment,
  unrenderedConfig,
} from './compartments';
import { markdownKeys, textFileKeys } from './keymap';
import { textFileLanguage } from './languages';
import { multiSelectionSetup } from './multi-selection';
import { markdownHighlighting } from './highlight';
import { editorBaseTheme } from './base-theme';
import { typewriterExtension } from './typewriter';
import { keepTypedLineBreaks } from './typed-line-breaks';
import { blockWidgetArrows } from './block-widgets';
import { markHidingPlugin } from './mark-hiding';
import { listBulletPlugin } from './bullets';
import { inlineExtrasPlugin } from './inline-extras';
import { inlineImages } from './inline-images';
import { bannerField } from './banner';
import { embed_extension } from './embeds/placement';
import { fileMediaContexts } from './media/file-contexts';
import { calloutFoldState, calloutsExtension } from './callouts';
import { directivesExtension } from './directives';
import { headingFolds, noSyntaxFolds } from './folds';
import { linkContext, linkFollowing } from './link-following';
import { findBarExtension } from './find-bar';
import { typingAids } from './typing-aids';
import { linkMarkupEscape } from './link-markup';
import { lineDirection } from './line-direction';
import { statusPillMargin } from './host/pill-margin';
import { mathExtension } from './math';
import { diagramExtension } from './diagrams';
import { linkCompletion } from './link-completion';
import { editorContextMenu } from './context-menu';
import { editorMenuContext } from './host/menu-context';
import { pasteHandler, plainPasteRecorder } from './paste';
import { wikilinkPlugin } from './wikilinks';
import { externalLinkIconPlugin } from './external-icons';
import { inlineExtras } from './tables';
import { codeFrames } from './code-frames';
import { inlineHtml } from './inline-html';
import { slashMenu } from './slash-menu';
import { mdxSupport } from './mdx';
import { editorSlots } from './host/slots';
import type { FileContext } from './file-context';
import { spellChecker } from './spellcheck';
import { farJumpParsing } from './parse-catch-up';
import { largeNoteExtensions } from './large-note';

/// What the host hands the stacks when it builds a file's state.
export type StackContext = {
  /// Null for the file-less state the view starts with.
  file: FileContext | null;
  /// The file's own compartment for its live-preview stack (Markdown files only).
  livePreview: Compartment | null;
  mode: EditorMode;
  dialect: SiteDialect | null;
  indentWithTabs: boolean;
  updateListener: Extension;
};

type Slot = { name: string; build: (ctx: StackContext) => Extension };
type PreviewSlot = {
  name: string;
  feature?: DialectFeature;
  mdxOnly?: boolean;
  build: (file: FileContext, dialect: SiteDialect | null) => Extension;
};

const notYet = (): Extension => [];

const isMdx = (path: string) => /\.mdx$/i.test(path);

export const markdownSlots: readonly Slot[] = [
  {
    name: 'live preview',
    // The callout fold state stays outside the compartment, so it outlives a spell in source mode.
    build: (c) =>
      c.livePreview && c.file ? [calloutFoldState, c.livePreview.of(c.mode === 'source' ? [] : livePreviewStack(c.file, c.dialect))] : [],
  },
  { name: 'block line classes', build: (c) => lineClassesCompartment.of(lineClassesConfig(c.mode, c.dialect)) },
  { name: 'editor mode', build: (c) => modeCompartment.of(modeConfig(c.mode)) },
  { name: 'comments', build: (c) => commentsCompartment.of(commentsConfig(c.mode, c.dialect)) },
  { name: 'unrendered-syntax marks', build: (c) => unrenderedCompartment.of(unrenderedConfig(c.dialect)) },
  { name: 'broken-link marks', build: () => brokenLinksCompartment.of(brokenLinksConfig()) },
  { name: 'undo history', build: () => history() },
  { name: 'selection drawing and drop cursor', build: () => [drawSelection(), dropCursor()] },
  { name: 'multiple selections', build: () => multiSelectionSetup },
  { name: 'heading and list folding', build: () => headingFolds() },
  { name: 'line wrapping', build: () => EditorView.lineWrapping },
  { name: 'line direction', build: () => lineDirection() },
  { name: 'room for the status pill', build: () => statusPillMargin },
  {
    name: 'markdown language',
    // The fenced-code languages load on demand, as same-origin chunks. Its own address paste is
    // off: the paste handler's version checks the scheme and links every selection.
    build: () =>
      markdownStoppingAtBlocks({ base: markdownLanguage, codeLanguages: languages, addKeymap: false, pasteURLAsLink: false, extensions: [noSyntaxFolds] }),
  },
  { name: 'parsing ahead of far jumps', build: () => farJumpParsing() },
  { name: 'highlight style and base theme', build: () => [markdownHighlighting, editorBaseTheme] },
  { name: 'spellcheck attribute', build: () => spellAttributeCompartment.of(spellAttribute) },
  { name: 'indent unit', build: (c) => indentCompartment.of(indentConfig(c.indentWithTabs)) },
  { name: 'spell checker', build: () => spellChecker() },
  { name: 'typewriter and focus modes', build: () => typewriterExtension() },
  // Left out for .mdx notes, whose MDX support carries its own with the site's components.
  { name: 'slash menu', build: (c) => (c.file && isMdx(c.file.path) ? [] : slashMenu(null)) },
  { name: 'context menu', build: (c) => editorContextMenu((view) => editorMenuContext(view, c.file?.path ?? null)) },
  { name: 'link autocomplete', build: () => linkCompletion() },
  {
    name: 'link following',
    build: (c) => {
      const context = linkContext(c.file);
      return linkFollowing(() => context);
    },
  },
  { name: 'typing aids', build: () => typingAids() },
  { name: 'link markup taken back by Escape', build: () => linkMarkupEscape() },
  { name: 'line breaks beside block widgets', build: () => keepTypedLineBreaks() },
  { name: 'plain-paste recorder', build: () => plainPasteRecorder },
  // URL over a selection, then image paste, then HTML paste.
  { name: 'paste handler', build: () => pasteHandler },
  { name: 'placeholder', build: () => placeholder('Start writing…') },
  { name: 'keymap', build: () => markdownKeys() },
  { name: 'find bar', build: () => findBarExtension() },
  { name: 'update listener', build: (c) => c.updateListener },
];

export const livePreviewSlots: readonly PreviewSlot[] = [
  { name: 'arrows across block widgets', build: () => blockWidgetArrows() },
  { name: 'MDX support', mdxOnly: true, build: () => mdxSupport() },
  { name: 'mark hiding', build: (_f, d) => markHidingPlugin(d) },
  { name: 'list bullets', build: () => listBulletPlugin },
  { name: 'rules, footnotes and link directives', build: () => inlineExtrasPlugin },
  { name: 'wiki links', feature: 'wikilinks', build: () => wikilinkPlugin },
  { name: 'external-link icons', build: () => externalLinkIconPlugin },
  { name: 'callouts', feature: 'callouts', build: () => calloutsExtension() },
  { name: 'directives', feature: 'directives', build: () => directivesExtension() },
  {
    name: 'highlights, task boxes and tables',
    build: (f, d) => {
      const context = linkContext(f);
      return inlineExtras(() => context, { highlights: isFeatureOn('highlights', d) });
    },
  },
  { name: 'diagrams', feature: 'mermaid', build: (_f, d) => diagramExtension({ merman: d?.mermaidRenderer === 'merman' }) },
  { name: 'code-block frames', build: () => codeFrames },
  { name: 'math', feature: 'math', build: () => mathExtension() },
  { name: 'properties block', build: (f) => editorSlots.propertiesBlock?.(f) ?? notYet() },
  // The pick lives with image picking, among the inline images.
  { name: 'inline images', build: (f) => inlineImages(() => fileMediaContexts(f).image) },
  { name: 'banner image', build: (f) => bannerField(() => fileMediaContexts(f).banner) },
  { name: 'embeds', build: (f) => embed_extension(() => fileMediaContexts(f).embed) },
  { name: 'inline HTML', build: () => inlineHtml() },
];

/// The extensions of a Markdown note's state.
export function markdownStack(ctx: StackContext): Extension[] {
  return markdownSlots.map((s) => s.build(ctx));
}

/// The live-preview features of one Markdown note, built each time it enters live or reading
/// mode; a feature the site does not render is left out.
export function livePreviewStack(file: FileContext, dialect: SiteDialect | null): Extension[] {
  return livePreviewSlots
    .filter((s) => (!s.mdxOnly || isMdx(file.path)) && (!s.feature || isFeatureOn(s.feature, dialect)))
    .map((s) => s.build(file, dialect));
}

/// The extensions of a text file (code, data): no live preview, modes, spell checker, paste
/// handler or placeholder.
export function textFileStack(path: string, updateListener: Extension): Extension[] {
  return [
    history(),
    drawSelection(),
    dropCursor(),
    multiSelectionSetup,
    headingFolds(),
    EditorView.lineWrapping,
    textFileLanguage(path),
    markdownHighlighting,
    editorBaseTheme,
    spellAttribute,
    textFileKeys(),
    findBarExtension(),
    updateListener,
  ];
}

/// The extensions of a large note (`isLargeNote`): read only and plain, with its notice, the
/// find bar and the keys of a text file.
export function largeNoteStack(updateListener: Extension): Extension[] {
  return [...largeNoteExtensions(), history(), markdownHighlighting, editorBaseTheme, textFileKeys(), findBarExtension(), updateListener];
}
