import { Compartment, EditorState, type Extension, type StateEffect } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { indentUnit } from '@codemirror/language';
import type { EditorMode } from '../core/state.svelte';
import { isFeatureOn, type SiteDialect } from '../core/dialect/features';
import { commentField } from './comments';
import { liveLineClasses, sourceLineClasses } from './line-classes';
import { unrenderedMarksField } from './unrendered';
import { editorSlots } from './host/slots';

// Shared by every Markdown note's state. A parked state keeps the configuration it had when it
// was parked, so the host reconfigures these on every switch.
export const modeCompartment = new Compartment();
export const commentsCompartment = new Compartment();
export const unrenderedCompartment = new Compartment();
export const brokenLinksCompartment = new Compartment();
export const lineClassesCompartment = new Compartment();
export const spellAttributeCompartment = new Compartment();
export const indentCompartment = new Compartment();

const reading: Extension = [
  EditorState.readOnly.of(true),
  EditorView.editable.of(false),
  EditorView.editorAttributes.of({ class: 'cm-reading' }),
];

/// Reading mode is read-only and not editable; live and source edit freely.
export function modeConfig(mode: EditorMode): Extension {
  return mode === 'reading' ? reading : [];
}

/// `%%` comment marks, hidden in reading mode when the site strips comments.
export function commentsConfig(mode: EditorMode, dialect: SiteDialect | null): Extension {
  return commentField(mode === 'reading' && isFeatureOn('comments', dialect));
}

/// Block line classes: the full set in live and reading modes, code lines only in source mode.
export function lineClassesConfig(mode: EditorMode, dialect: SiteDialect | null): Extension {
  return mode === 'source' ? sourceLineClasses() : liveLineClasses(dialect);
}

/// Marks on syntax the site does not render, in every mode.
export function unrenderedConfig(dialect: SiteDialect | null): Extension {
  return unrenderedMarksField(dialect);
}

/// Marks on links to missing pages and anchors, against the notes index as it is now.
export function brokenLinksConfig(): Extension {
  return editorSlots.brokenLinkMarks?.() ?? [];
}

/// The web view's own spell checker stays off: the app checks spelling itself.
export const spellAttribute: Extension = EditorView.contentAttributes.of({ spellcheck: 'false' });

/// A tab with tab size 4, or two spaces.
export function indentConfig(withTabs: boolean): Extension {
  return withTabs ? [indentUnit.of('\t'), EditorState.tabSize.of(4)] : indentUnit.of('  ');
}

// The reconfigurations the host dispatches: a parked state keeps the configuration it had, so
// a shown note, a mode switch and a change of the site's features each bring the compartments
// that follow them up to date.

/// The compartments that follow the editor mode and the site's features.
export function modeEffects(mode: EditorMode, dialect: SiteDialect | null): StateEffect<unknown>[] {
  return [
    modeCompartment.reconfigure(modeConfig(mode)),
    commentsCompartment.reconfigure(commentsConfig(mode, dialect)),
    lineClassesCompartment.reconfigure(lineClassesConfig(mode, dialect)),
  ];
}

/// The compartments that follow the site's features.
export function dialectEffects(mode: EditorMode, dialect: SiteDialect | null): StateEffect<unknown>[] {
  return [
    commentsCompartment.reconfigure(commentsConfig(mode, dialect)),
    unrenderedCompartment.reconfigure(unrenderedConfig(dialect)),
    lineClassesCompartment.reconfigure(lineClassesConfig(mode, dialect)),
  ];
}

export const brokenLinksEffect = () => brokenLinksCompartment.reconfigure(brokenLinksConfig());
export const spellAttributeEffect = () => spellAttributeCompartment.reconfigure(spellAttribute);
export const indentEffect = (withTabs: boolean) => indentCompartment.reconfigure(indentConfig(withTabs));

/// Every shared compartment, for a note shown again after it was parked.
export function showEffects(mode: EditorMode, dialect: SiteDialect | null, withTabs: boolean): StateEffect<unknown>[] {
  return [
    modeCompartment.reconfigure(modeConfig(mode)),
    commentsCompartment.reconfigure(commentsConfig(mode, dialect)),
    unrenderedCompartment.reconfigure(unrenderedConfig(dialect)),
    brokenLinksEffect(),
    lineClassesCompartment.reconfigure(lineClassesConfig(mode, dialect)),
    // The indent setting may have changed while this file was parked.
    indentEffect(withTabs),
  ];
}
