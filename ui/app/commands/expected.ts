// A row's owner leaves `pending` when it registers its rows.
//
// Every registry row the app must have, in registry order, as data: the registry test holds the
// registered list against it. `when` is made of availability letters, all of which must hold:
// V a vault is open, A a file is active, E the editor view is shown, M the active file is a
// Markdown note, X its name ends in ".mdx", P an Astro project is recognised; an empty `when` is
// always. `also` names a further condition the letters cannot say.

export type Owner =
  | 'foundation'
  | 'tabs'
  | 'editor'
  | 'find-bar'
  | 'seo-audit'
  | 'preview'
  | 'settings-ui'
  | 'project-opening'
  | 'registry'
  | 'entry-files-ui'
  | 'image-ui'
  | 'entry-actions-ui'
  | 'link-features-ui'
  | 'publish-ui';

export type Also =
  | 'show-dashboard'
  | 'show-git'
  | 'show-seo'
  | 'show-tags'
  | 'several-tabs'
  | 'any-tab'
  | 'back-entry'
  | 'forward-entry'
  | 'image-field'
  | 'word-goal'
  | 'live-url'
  | 'project-root'
  | 'astro-config-known';

export type ExpectedRow = {
  id: string;
  title: string;
  /// '' for none.
  hotkey: string;
  palette: boolean;
  when: string;
  also?: Also;
  owner: Owner;
};

/// Owners whose rows are not registered yet.
export const pending: Owner[] = [];

type Row = [id: string, title: string, hotkey: string, when: string, owner: Owner, more?: { palette?: false; also?: Also }];

const FORMATTING: [string, string][] = [
  ['toggle-bold', 'Toggle bold'],
  ['toggle-italic', 'Toggle italic'],
  ['toggle-strikethrough', 'Toggle strikethrough'],
  ['toggle-highlight', 'Toggle highlight'],
  ['toggle-code', 'Toggle code'],
  ['toggle-blockquote', 'Toggle blockquote'],
  ['toggle-bullet-list', 'Toggle bullet list'],
  ['toggle-numbered-list', 'Toggle numbered list'],
  ['insert-horizontal-rule', 'Insert horizontal rule'],
  ['insert-table', 'Insert table'],
  ['insert-footnote', 'Insert footnote'],
  ['cycle-list-checklist', 'Cycle bullet/checkbox'],
  ['insert-math-block', 'Insert math block'],
  ['toggle-inline-math', 'Toggle inline math'],
  ['set-heading-0', 'Remove heading'],
  ...[1, 2, 3, 4, 5, 6].map((n): [string, string] => [`set-heading-${n}`, `Set as heading ${n}`]),
];

const ROWS: Row[] = [
  ['command-palette', 'Command palette', 'Ctrl+P', '', 'foundation', { palette: false }],
  ['open-content', 'Open entry', 'Ctrl+O', 'V', 'foundation'],
  ['new-tab', 'New tab', 'Ctrl+T', 'V', 'foundation', { palette: false }],
  ['new-content', 'New entry', 'Ctrl+N', 'V', 'entry-files-ui'],
  ['dashboard', 'Toggle dashboard', 'Ctrl+M', 'V', 'link-features-ui', { also: 'show-dashboard' }],
  ['toggle-preview', 'Toggle site preview', 'Ctrl+E', 'V', 'preview'],
  ['publish', 'Publish', 'Ctrl+Shift+S', 'V', 'publish-ui', { also: 'show-git' }],
  ['pull', 'Pull from remote', 'Ctrl+Shift+P', 'V', 'publish-ui', { also: 'show-git' }],
  ['search', 'Search everywhere', 'Ctrl+Shift+O', 'V', 'link-features-ui'],
  ['find-in-entry', 'Find in entry', 'Ctrl+F', 'AE', 'find-bar'],
  ['replace-in-entry', 'Find and replace in entry', 'Ctrl+H', 'AE', 'find-bar'],
  ['replace', 'Find and replace across the site', 'Ctrl+Shift+F', 'V', 'link-features-ui'],
  ['seo-audit', 'SEO audit', 'Ctrl+Shift+A', 'V', 'seo-audit', { also: 'show-seo' }],
  ['source-mode', 'Toggle source mode', '', 'AE', 'editor'],
  ['insert-link', 'Insert link', 'Ctrl+K', 'AE', 'editor'],
  ['link-as', 'Link to an entry', 'Ctrl+Shift+K', 'AE', 'link-features-ui'],
  ['save', 'Save now', 'Ctrl+S', 'A', 'tabs'],
  ['toggle-left-sidebar', 'Toggle left sidebar', 'Ctrl+Alt+Z', 'V', 'foundation'],
  ['toggle-right-sidebar', 'Toggle right sidebar', 'Ctrl+Alt+X', 'V', 'foundation'],
  ['toggle-theme', 'Toggle light / dark', 'Ctrl+Shift+M', '', 'editor'],
  ['toggle-tab-bar', 'Toggle tab bar', 'Ctrl+Alt+S', 'V', 'foundation'],
  ['toggle-toolbar', 'Toggle editing toolbar', 'Ctrl+Shift+E', '', 'editor'],
  ['next-tab', 'Next tab', 'Ctrl+Tab', '', 'tabs', { also: 'several-tabs' }],
  ['prev-tab', 'Previous tab', 'Ctrl+Shift+Tab', '', 'tabs', { also: 'several-tabs' }],
  ['next-tab-alt', 'Next tab (second key)', 'Ctrl+PageDown', '', 'tabs', { palette: false, also: 'several-tabs' }],
  ['prev-tab-alt', 'Previous tab (second key)', 'Ctrl+PageUp', '', 'tabs', { palette: false, also: 'several-tabs' }],
  ...[1, 2, 3, 4, 5, 6, 7, 8].map((n): Row => [`tab-${n}`, `Go to tab ${n}`, `Ctrl+${n}`, '', 'tabs', { also: 'any-tab' }]),
  ['tab-9', 'Go to last tab', 'Ctrl+9', '', 'tabs', { also: 'any-tab' }],
  ['close-tab', 'Close tab', 'Ctrl+W', 'A', 'tabs'],
  ['nav-back', 'Navigate back', 'Ctrl+Alt+ArrowLeft', '', 'tabs', { also: 'back-entry' }],
  ['nav-forward', 'Navigate forward', 'Ctrl+Alt+ArrowRight', '', 'tabs', { also: 'forward-entry' }],
  ['nav-back-alt', 'Navigate back (second key)', 'Alt+ArrowLeft', '', 'tabs', { palette: false, also: 'back-entry' }],
  ['nav-forward-alt', 'Navigate forward (second key)', 'Alt+ArrowRight', '', 'tabs', { palette: false, also: 'forward-entry' }],
  ['insert-image', 'Insert image', "Ctrl+'", 'AE', 'image-ui'],
  ['insert-image-field', 'Insert image into frontmatter', "Ctrl+Shift+'", 'AEM', 'image-ui', { also: 'image-field' }],
  ['toggle-task', 'Toggle task checkbox', 'Ctrl+L', 'AEM', 'editor'],
  ['toggle-frontmatter', 'Fold frontmatter', 'Ctrl+Alt+P', 'AE', 'editor'],
  ['reading-view', 'Toggle reading view', '', 'AE', 'editor'],
  ...FORMATTING.map(([id, title]): Row => [id, title, '', 'AEM', 'editor']),
  ['add-field', 'Add frontmatter field', 'Ctrl+;', 'AEM', 'editor'],
  ['insert-callout', 'Insert callout', 'Ctrl+Shift+C', 'AEM', 'editor'],
  ['delete-paragraph', 'Delete paragraph', 'Ctrl+D', 'AE', 'editor'],
  ['tab-focus', 'Toggle Tab moving focus', '', 'AE', 'registry'],
  ['reveal-active', 'Show entry in file tree', '', 'A', 'foundation'],
  ['zoom-in', 'Zoom in', 'Ctrl+=', '', 'foundation'],
  ['zoom-out', 'Zoom out', 'Ctrl+-', '', 'foundation'],
  ['reset-zoom', 'Reset zoom', 'Ctrl+0', '', 'foundation'],
  ['new-folder', 'New folder', '', 'V', 'entry-files-ui'],
  ['copy-path', 'Copy entry path from the content folder', '', 'A', 'foundation'],
  ['copy-full-path', 'Copy entry path from the system root', '', 'A', 'foundation'],
  ['show-in-explorer', 'Show entry in system explorer', '', 'A', 'foundation'],
  ['toggle-readable-line-length', 'Toggle readable line length', '', '', 'editor'],
  ['toggle-spellcheck', 'Toggle spellcheck', '', '', 'image-ui'],
  ['trash-note', 'Delete current entry', '', 'A', 'entry-files-ui'],
  ['toggle-comment', 'Toggle comment', 'Ctrl+/', 'AEM', 'editor'],
  ['insert-component', 'Insert MDX component', 'Ctrl+Alt+C', 'XE', 'link-features-ui'],
  ['manage-tags', 'Manage tags', '', 'V', 'entry-actions-ui', { also: 'show-tags' }],
  ['fold-all', 'Fold all headings and lists', '', 'AE', 'editor'],
  ['unfold-all', 'Unfold all headings and lists', '', 'AE', 'editor'],
  ['fold-more', 'Fold more', '', 'AE', 'editor'],
  ['fold-less', 'Fold less', '', 'AE', 'editor'],
  ['fullscreen', 'Toggle full screen', 'F11', '', 'foundation'],
  ['zen-mode', 'Toggle zen mode', 'Ctrl+Shift+Z', 'V', 'foundation'],
  ['reopen-tab', 'Undo close tab', 'Ctrl+Shift+T', 'V', 'tabs'],
  ['typewriter-mode', 'Toggle typewriter mode', '', 'V', 'editor'],
  ['word-goal', 'Set word goal', '', 'AEM', 'entry-actions-ui'],
  ['word-goal-remove', 'Remove word goal', '', '', 'entry-actions-ui', { also: 'word-goal' }],
  ['copy-live-url', 'Copy live URL', '', '', 'entry-actions-ui', { also: 'live-url' }],
  ['astro-sync', 'Update field types (astro sync)', '', '', 'preview', { also: 'project-root' }],
  ['open-live-url', 'Open on the live site', '', '', 'entry-actions-ui', { also: 'live-url' }],
  ['settings', 'Open settings', 'Ctrl+,', '', 'settings-ui'],
  ['convert-remote-images', 'Download remote images into the content folder', '', 'AE', 'entry-actions-ui'],
  ['copy-heading-link', 'Copy heading link', '', 'AE', 'entry-actions-ui'],
  ['edit-astro-config', 'Edit Astro config', 'Ctrl+Shift+,', '', 'registry', { also: 'astro-config-known' }],
  ['open-terminal', 'Open terminal here', 'Ctrl+Shift+D', 'V', 'entry-actions-ui'],
  ['rename-note', 'Rename entry', 'F2', 'AE', 'entry-files-ui'],
  ['rename-note-alt', 'Rename by title', 'Ctrl+R', 'AE', 'entry-files-ui'],
  ['duplicate-note', 'Make a copy of the current entry', '', 'AE', 'entry-files-ui'],
  ['move-note', 'Move current entry to another folder', '', 'AE', 'entry-files-ui'],
  ['reload-note', 'Reload entry from disk', '', 'AE', 'tabs'],
  ['repair-folder-notes', 'Repair misfiled entries', '', 'V', 'entry-files-ui'],
  ['open-folder', 'Open another folder', '', '', 'foundation'],
  ['check-for-updates', 'Check for updates', '', '', 'registry'],
  ['about', 'About Wexa', '', '', 'settings-ui'],
  ['open-docs', 'Open documentation', 'F1', '', 'registry'],
  ['new-window', 'New window', 'Ctrl+Shift+N', '', 'registry'],
  ['open-site-config', 'Open site config', '', 'P', 'registry'],
  ['open-astro-config', 'Open Astro config', 'Ctrl+Shift+,', 'P', 'registry'],
  ['open-content-config', 'Open content collections config', '', 'P', 'registry'],
  ['relearn-project', 'Re-learn project model', '', 'P', 'project-opening'],
];

/// The fixed rows; the snippet rows follow them.
export const expectedRows: ExpectedRow[] = ROWS.map(([id, title, hotkey, when, owner, more]) => ({
  id,
  title,
  hotkey,
  when,
  owner,
  palette: more?.palette ?? true,
  ...(more?.also ? { also: more.also } : {}),
}));

/// The row of one text snippet, after every fixed row.
export function expectedSnippetRow(snippet: { id: string; name: string }): ExpectedRow {
  return { id: `snippet:${snippet.id}`, title: `Insert: ${snippet.name}`, hotkey: '', palette: true, when: 'AE', owner: 'registry' };
}

/// What is wrong with a registered list against the table: rows out of order or unlike their
/// row in the table, ids registered although their owner is pending, ids neither registered
/// nor pending, and ids the table does not know.
export function registryProblems(
  registered: readonly { id: string; name: string; hotkey?: string; palette?: boolean }[],
  rows: readonly ExpectedRow[],
  waiting: readonly Owner[] = pending,
): string[] {
  const problems: string[] = [];
  const byId = new Map(rows.map((r) => [r.id, r]));
  const isPending = (r: ExpectedRow) => waiting.includes(r.owner);
  for (const c of registered) {
    const row = byId.get(c.id);
    if (!row) problems.push(`${c.id} is registered but not expected`);
    else if (isPending(row)) problems.push(`${c.id} is registered while its owner ${row.owner} is pending`);
  }
  const registeredIds = new Set(registered.map((c) => c.id));
  for (const r of rows) if (!isPending(r) && !registeredIds.has(r.id)) problems.push(`${r.id} is missing (owner ${r.owner})`);
  const wanted = rows.filter((r) => registeredIds.has(r.id));
  const got = registered.filter((c) => byId.has(c.id));
  got.forEach((c, i) => {
    const r = wanted[i];
    if (r.id !== c.id) {
      problems.push(`${c.id} stands where ${r.id} should`);
      return;
    }
    if (c.name !== r.title) problems.push(`${c.id} is titled "${c.name}", not "${r.title}"`);
    if ((c.hotkey ?? '') !== r.hotkey) problems.push(`${c.id} has hotkey "${c.hotkey ?? ''}", not "${r.hotkey}"`);
    if ((c.palette ?? true) !== r.palette) problems.push(`${c.id} is ${r.palette ? 'missing from' : 'listed in'} the palette`);
  });
  return problems;
}
