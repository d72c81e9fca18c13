// The registry rows of the editor: modes, formatting, the note commands and the appearance
// toggles. The command list places each group where the registry order wants it.

import { dismissToast, raiseToast } from '../../core/messages/toasts.svelte';
import { app, findTab } from '../../core/state.svelte';
import {
  applyEditorMode,
  editorView,
  insertLinkMarkup,
  openFindBar,
  refreshTypewriterInEditor,
  toggleSourceInEditor,
} from '../../editor/host/host';
import { effectiveScheme, settings, settingsSave } from '../../core/prefs/settings.svelte';
import type { AppCommand } from '../../core/commands/registry.svelte';
import * as f from '../../core/commands/formatting';
import { foldAll, unfoldAll } from '@codemirror/language';
import { foldLess, foldMore } from '../../editor/folds';
import { addFieldRow, toggleFrontmatterRow } from '../../properties/commands';

const fileActive = () => app.active != null;
const editorShown = () => app.view === 'editor';
// A tab without a recorded kind counts as Markdown.
const markdownActive = () => app.active != null && (findTab(app.active)?.kind ?? 'markdown') === 'markdown';
const inEditor = () => fileActive() && editorShown();
const noteInEditor = () => inEditor() && markdownActive();

/// Runs an editor command on the view and gives the view the focus.
function onView(command: f.EditorCommand): () => boolean {
  return () => {
    const view = editorView();
    if (!view) return false;
    const done = command(view);
    view.focus();
    return done;
  };
}

const flip = (key: 'showToolbar' | 'readableLineLength') => () => {
  settings[key] = !settings[key];
  settingsSave();
};

/// `source-mode` and `insert-link`.
export function editorModeRows(): AppCommand[] {
  return [
    { id: 'source-mode', name: 'Toggle source mode', when: inEditor, run: () => toggleSourceInEditor() },
    { id: 'insert-link', name: 'Insert link', hotkey: 'Ctrl+K', when: inEditor, run: insertLinkMarkup },
  ];
}

export function toggleThemeRow(): AppCommand {
  return {
    id: 'toggle-theme',
    name: 'Toggle light / dark',
    hotkey: 'Ctrl+Shift+M',
    run: () => {
      settings.scheme = effectiveScheme() === 'light' ? 'dark' : 'light';
      settingsSave();
    },
  };
}

export function toggleToolbarRow(): AppCommand {
  return { id: 'toggle-toolbar', name: 'Toggle editing toolbar', hotkey: 'Ctrl+Shift+E', run: flip('showToolbar') };
}

const FORMATTING: [string, string, f.EditorCommand][] = [
  ['toggle-bold', 'Toggle bold', f.toggleBold],
  ['toggle-italic', 'Toggle italic', f.toggleItalic],
  ['toggle-strikethrough', 'Toggle strikethrough', f.toggleStrikethrough],
  ['toggle-highlight', 'Toggle highlight', f.toggleHighlight],
  ['toggle-code', 'Toggle code', f.toggleCode],
  ['toggle-blockquote', 'Toggle blockquote', f.toggleBlockquote],
  ['toggle-bullet-list', 'Toggle bullet list', f.toggleBulletList],
  ['toggle-numbered-list', 'Toggle numbered list', f.toggleNumberedList],
  ['insert-horizontal-rule', 'Insert horizontal rule', f.insertHorizontalRule],
  ['insert-table', 'Insert table', f.insertTable],
  ['insert-footnote', 'Insert footnote', f.insertFootnote],
  ['cycle-list-checklist', 'Cycle bullet/checkbox', f.cycleListChecklist],
  ['insert-math-block', 'Insert math block', f.insertMathBlock],
  ['toggle-inline-math', 'Toggle inline math', f.toggleInlineMath],
  ['set-heading-0', 'Remove heading', f.setHeading(0)],
  ...[1, 2, 3, 4, 5, 6].map((n): [string, string, f.EditorCommand] => [`set-heading-${n}`, `Set as heading ${n}`, f.setHeading(n)]),
];

/// `toggle-task`, `toggle-frontmatter`, `reading-view`, the formatting family, `add-field`,
/// `insert-callout` and `delete-paragraph`.
export function noteEditingRows(): AppCommand[] {
  return [
    { id: 'toggle-task', name: 'Toggle task checkbox', hotkey: 'Ctrl+L', when: noteInEditor, run: onView(f.toggleTask) },
    toggleFrontmatterRow(),
    {
      id: 'reading-view',
      name: 'Toggle reading view',
      when: inEditor,
      run: () => applyEditorMode(app.editorMode === 'reading' ? 'live' : 'reading'),
    },
    ...FORMATTING.map(([id, name, command]): AppCommand => ({ id, name, when: noteInEditor, run: onView(command) })),
    addFieldRow(),
    { id: 'insert-callout', name: 'Insert callout', hotkey: 'Ctrl+Shift+C', when: noteInEditor, run: onView(f.insertCallout) },
    { id: 'delete-paragraph', name: 'Delete paragraph', hotkey: 'Ctrl+D', when: inEditor, run: onView(f.deleteParagraph) },
  ];
}

/// `toggle-readable-line-length`, and `toggle-comment` further down.
export function readableLineLengthRow(): AppCommand {
  return { id: 'toggle-readable-line-length', name: 'Toggle readable line length', run: flip('readableLineLength') };
}

export function toggleCommentRow(): AppCommand {
  return { id: 'toggle-comment', name: 'Toggle comment', hotkey: 'Ctrl+/', when: noteInEditor, run: onView(f.toggleComment) };
}

let typewriterNotice: number | null = null;

export function typewriterRow(): AppCommand {
  return {
    id: 'typewriter-mode',
    name: 'Toggle typewriter mode',
    when: () => app.contentRoot != null,
    run: () => {
      settings.typewriterMode = !settings.typewriterMode;
      settingsSave();
      refreshTypewriterInEditor();
      if (typewriterNotice !== null) dismissToast(typewriterNotice);
      const text = !settings.typewriterMode
        ? 'Typewriter mode off'
        : settings.typewriterZenOnly && !app.zen
          ? 'Typewriter mode on, in zen mode'
          : 'Typewriter mode on';
      typewriterNotice = raiseToast(text, 'info', 1800);
    },
  };
}

/// `fold-all`, `unfold-all`, `fold-more` and `fold-less`, on notes and text files alike.
export function foldRows(): AppCommand[] {
  return [
    { id: 'fold-all', name: 'Fold all headings and lists', when: inEditor, run: onView(foldAll) },
    { id: 'unfold-all', name: 'Unfold all headings and lists', when: inEditor, run: onView(unfoldAll) },
    { id: 'fold-more', name: 'Fold more', when: inEditor, run: onView(foldMore) },
    { id: 'fold-less', name: 'Fold less', when: inEditor, run: onView(foldLess) },
  ];
}

/// `find-in-entry` and `replace-in-entry`.
export function findRows(): AppCommand[] {
  return [
    { id: 'find-in-entry', name: 'Find in entry', hotkey: 'Ctrl+F', when: inEditor, run: () => openFindBar(false) },
    { id: 'replace-in-entry', name: 'Find and replace in entry', hotkey: 'Ctrl+H', when: inEditor, run: () => openFindBar(true) },
  ];
}
