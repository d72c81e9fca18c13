// The row tables of the Settings screen's Style, Usability and Features tabs. Each row names the
// setting it edits; `Rows.svelte` draws them and runs a row's `also` after the save.

import { isLinux } from '../core/messages/platform';
import { applyEditorMode, refreshIndentUnit, refreshSpellAttribute, refreshTypewriterInEditor } from '../editor/host/host';
import { app } from '../core/state.svelte';
import { clearRouteCaches } from '../site/route-probe.svelte';
import { refreshTree } from '../vault/open';
import { hotkeyLabel } from '../core/commands/registry.svelte';
import type { Settings } from '../core/prefs/settings.svelte';

export type NumberKey = { [K in keyof Settings]: Settings[K] extends number ? K : never }[keyof Settings];
export type BoolKey = { [K in keyof Settings]: Settings[K] extends boolean ? K : never }[keyof Settings];
export type TextKey = { [K in keyof Settings]: Settings[K] extends string ? K : never }[keyof Settings];

export type Choice = { value: string | number; label: string };

type Common = { label: string; help?: string | (() => string); when?: (s: Settings) => boolean; also?: () => void };

export type RowSpec = Common &
  (
    | { kind: 'switch'; key: BoolKey }
    | { kind: 'select'; key: keyof Settings; choices: Choice[] }
    | { kind: 'slider'; key: NumberKey; min: number; max: number; step: number; show: (n: number) => string }
    | { kind: 'number'; key: NumberKey; min: number; max: number; step?: number; title?: string }
    | { kind: 'numbers'; keys: { key: NumberKey; title: string }[]; min: number; max: number; step?: number }
    | { kind: 'text'; key: TextKey; placeholder: string; perKey?: boolean }
    // Rows with their own rules, drawn by the tab itself.
    | { kind: 'custom'; id: string }
  );

const px = (n: number) => `${n}px`;
const two = (n: number) => n.toFixed(2);
const retypewrite = () => refreshTypewriterInEditor();
const rereadTree = () => void refreshTree().catch((e) => console.error('refreshing the tree failed', e));

export const STYLE_ROWS: RowSpec[] = [
  { kind: 'custom', id: 'scheme', label: 'Color scheme', help: 'Dark, light, or match your system setting.' },
  { kind: 'custom', id: 'accent', label: 'Accent', help: 'Color palette for the whole app.' },
  {
    kind: 'custom',
    id: 'editor-font',
    label: 'Editor font',
    help: isLinux
      ? "Default is Inter or your desktop's font. Custom uses an installed system font name."
      : 'Default is Segoe UI / Inter. Custom uses an installed system font name.',
  },
  { kind: 'slider', key: 'fontSize', label: 'Editor font size', min: 12, max: 22, step: 0.5, show: px, help: 'Base size of note text.' },
  {
    kind: 'slider',
    key: 'lineWidth',
    label: 'Line width',
    min: 32,
    max: 80,
    step: 1,
    show: (n) => `${n}rem`,
    help: 'Editor measure when readable line length is on.',
  },
  {
    kind: 'slider',
    key: 'lineHeight',
    label: 'Line height',
    min: 1.3,
    max: 2.2,
    step: 0.05,
    show: two,
    help: 'Space between the lines of text in the editor.',
  },
  {
    kind: 'slider',
    key: 'headingScale',
    label: 'Heading scale',
    min: 0.85,
    max: 1.25,
    step: 0.01,
    show: (n) => `${two(n)}x`,
    help: 'Multiplies the size of H1 through H3.',
  },
  { kind: 'slider', key: 'uiFontSize', label: 'Interface font size', min: 12, max: 17, step: 0.5, show: px, help: 'Base size of the UI chrome.' },
  { kind: 'custom', id: 'css-snippets', label: 'CSS snippets' },
];

export const USABILITY_ROWS: RowSpec[] = [
  {
    kind: 'select',
    key: 'defaultView',
    label: 'Default view',
    choices: [
      { value: 'dashboard', label: 'Dashboard' },
      { value: 'editor', label: 'Editor' },
    ],
  },
  {
    kind: 'switch',
    key: 'openProjectsInNewWindow',
    label: 'Open projects in a new window',
    help: 'When on, switching projects always opens another Wexa window. When off (default), the current window swaps to the project you pick.',
  },
  {
    kind: 'switch',
    key: 'autoContentRoot',
    label: 'Auto-detect content folder',
    help: 'Opening a project root descends to its content folder (src/content). Turn off to open folders exactly as picked.',
  },
  {
    kind: 'switch',
    key: 'showProjectTree',
    label: 'Show site files',
    help: 'Explorer lists the Astro project root (public, src, configs) instead of only the content folder. Same as the Folders / tree button between Crosshair and Wrench.',
    also: rereadTree,
  },
  { kind: 'switch', key: 'showHiddenFolders', label: 'Show hidden folders', help: 'Same as the eye button in the explorer.' },
  {
    kind: 'custom',
    id: 'new-images',
    label: 'New images',
    help: "Where dropped, pasted, and inserted images land. Auto surveys the collection's existing image links and matches them; Beside the entry and In a fixed folder mirror Obsidian's attachment settings. A project or collection assets path under Content still wins when set.",
  },
  {
    kind: 'switch',
    key: 'askAltText',
    label: 'Ask for alt text',
    help: 'When you paste or drop one image, ask for a short description of it, filled in from the file name when the name describes the image.',
  },
  {
    kind: 'select',
    key: 'imageMaxWidth',
    label: 'Shrink large photos',
    choices: [
      { value: 0, label: 'Off' },
      { value: 1600, label: '1600 pixels' },
      { value: 2400, label: '2400 pixels' },
      { value: 3200, label: '3200 pixels' },
    ],
    help: 'Pasted and dropped JPEG, PNG, and WebP images wider than this are resized on the way in, which keeps your repo small and strips location data from photos. Astro still sizes images for the page when it builds.',
  },
  {
    kind: 'custom',
    id: 'hidden-folders',
    label: 'Hidden folders',
    help: 'Vault-relative paths the file explorer skips, one per line. Dotted folders are already hidden, so this is only for the rest.',
  },
  {
    kind: 'select',
    key: 'devServerPolicy',
    label: 'Dev server',
    choices: [
      { value: 'background', label: 'Background on project open' },
      { value: 'on-site-preview', label: 'When Site preview opens' },
      { value: 'manual', label: 'Manual only' },
    ],
    help: 'Default warms the site in the background when you open a project so Site preview is ready when you open the panel. Manual waits until you start it; on-open starts when the preview panel opens.',
  },
  {
    kind: 'switch',
    key: 'showBanner',
    label: 'Cover image banner',
    help: "Draw the collection's image field as a banner above the frontmatter block. Off by default: it costs height on every note, and plenty of themes never show a cover.",
  },
  { kind: 'number', key: 'bannerHeight', label: 'Banner height', min: 80, max: 480, help: 'Pixels.', when: (s) => s.showBanner },
  {
    kind: 'custom',
    id: 'date-format',
    label: 'Date format',
    help: 'YYYY, MM, DD for numbers, MMM or MMMM for a month name, Do for "17th", HH:mm for a time. Wrap literal text in square brackets.',
  },
  {
    kind: 'switch',
    key: 'syncDateOnPublish',
    label: 'Date on publish',
    help: "Stamp today's date on a post when it goes from draft to published. Off by default, since it overwrites a field you may have set on purpose.",
  },
  {
    kind: 'switch',
    key: 'stampModifiedOnSave',
    label: 'Stamp modified on save',
    help: "Set each collection's modified date field (Content, in the collection) to today whenever you save. Off by default. Separate from Date on publish.",
  },
  {
    kind: 'text',
    key: 'redirectField',
    label: 'Redirect frontmatter key',
    placeholder: 'redirects',
    help: 'On rename, the old slug is appended to this key (default redirects). Leave it blank to skip writing redirects; aliases suits themes that read that key.',
  },
  {
    kind: 'text',
    key: 'commitTemplate',
    label: 'Commit message',
    placeholder: 'content: {{files}}',
    help: 'What Publish suggests as the commit message. {{date}} is today\'s date, {{numFiles}} the number of changed files, {{files}} their names. Blank gives "Update content: 2 files changed" with the date.',
  },
  {
    kind: 'switch',
    key: 'underscoreDrafts',
    label: 'Underscore drafts',
    help: "A draft is also renamed to _name.md, which Astro's loader skips. The prefix is always read; this switch makes Wexa write it too.",
  },
  {
    kind: 'text',
    key: 'terminalApp',
    label: 'Terminal',
    placeholder: isLinux ? 'gnome-terminal' : 'wt',
    help: isLinux
      ? 'What "Open terminal here" launches, by command name, such as gnome-terminal or konsole. Leave empty to use the first terminal found.'
      : 'What "Open terminal here" launches: wt, pwsh, powershell, or cmd. Leave empty to try Windows Terminal, then PowerShell, then cmd.',
  },
  {
    kind: 'custom',
    id: 'explorer-focus',
    label: 'Explorer focus',
    help: 'What the crosshair in the file tree collapses to. Custom pins one folder no matter which note is open.',
  },
  { kind: 'number', key: 'searchMinChars', label: 'Search after', min: 1, max: 6, help: 'Characters typed before a search runs. A small vault can afford one.' },
  { kind: 'number', key: 'searchDebounceMs', label: 'Search delay', min: 0, max: 1000, step: 50, help: 'Milliseconds to wait after the last keystroke.' },
  { kind: 'number', key: 'searchLimit', label: 'Search results', min: 20, max: 500, step: 20, help: 'Most hits to return at once.' },
  {
    kind: 'select',
    key: 'zenExitButton',
    label: 'Zen exit button',
    choices: [
      { value: 'auto-hide', label: 'Auto-hide (reveal on hover)' },
      { value: 'always', label: 'Always visible' },
      { value: 'never', label: 'Never (hotkey only)' },
    ],
    help: 'The button that leaves zen mode, bottom right. Auto-hide reveals it on hover and shows it once per session so you know it is there.',
  },
  { kind: 'switch', key: 'zenFullscreen', label: 'Zen enters full screen' },
  { kind: 'switch', key: 'zenHideFrontmatter', label: 'Zen hides frontmatter' },
  {
    kind: 'numbers',
    label: 'Zen padding',
    keys: [
      { key: 'zenTopPadding', title: 'Top padding' },
      { key: 'zenBottomPadding', title: 'Bottom padding' },
    ],
    min: 0,
    max: 200,
    step: 10,
  },
  {
    kind: 'switch',
    key: 'typewriterMode',
    label: 'Typewriter mode',
    help: () => {
      const label = hotkeyLabel('', 'typewriter-mode').trim();
      return `Keep the line you are writing at one height on the screen${label ? ` ${label}` : ''}.`;
    },
    also: retypewrite,
  },
  {
    kind: 'slider',
    key: 'typewriterPosition',
    label: 'Typewriter position',
    min: 20,
    max: 80,
    step: 5,
    show: (n) => (n === 50 ? 'Center' : `${n}% down`),
    also: retypewrite,
  },
  {
    kind: 'select',
    key: 'typewriterFocus',
    label: 'Typewriter focus',
    choices: [
      { value: 'none', label: 'Fade nothing' },
      { value: 'paragraph', label: 'Keep the paragraph' },
      { value: 'sentence', label: 'Keep the sentence' },
      { value: 'line', label: 'Keep the line' },
    ],
    also: retypewrite,
  },
  {
    kind: 'slider',
    key: 'typewriterFade',
    label: 'Faded text',
    min: 0.1,
    max: 0.7,
    step: 0.05,
    show: (n) => `${Math.round(n * 100)}%`,
    also: retypewrite,
  },
  {
    kind: 'select',
    key: 'typewriterLine',
    label: 'Typewriter line',
    choices: [
      { value: 'none', label: 'No mark' },
      { value: 'band', label: 'Highlight' },
      { value: 'underline', label: 'Underline' },
    ],
    also: retypewrite,
  },
  { kind: 'switch', key: 'typewriterOnClick', label: 'Recenter on click', also: retypewrite },
  { kind: 'switch', key: 'typewriterZenOnly', label: 'Typewriter only in zen mode', also: retypewrite },
  {
    kind: 'select',
    key: 'trailingSlashMode',
    label: 'Trailing slashes',
    choices: [
      { value: 'auto', label: 'Auto (match the site)' },
      { value: 'always', label: 'Always' },
      { value: 'never', label: 'Never' },
    ],
    help: 'URL shape for the preview route, dashboard links, and redirects saved on rename. Auto reads trailingSlash from astro.config, and asks the dev server when the config computes it. Set it explicitly if a site gets this wrong.',
    also: clearRouteCaches,
  },
  { kind: 'custom', id: 'wrench', label: 'Wrench opens' },
  {
    kind: 'slider',
    key: 'autosaveMs',
    label: 'Autosave delay',
    min: 300,
    max: 5000,
    step: 100,
    show: (n) => `${(n / 1000).toFixed(1)} s`,
    help: 'Idle time before changes are written to disk.',
  },
  {
    kind: 'switch',
    key: 'spellcheck',
    label: 'Spellcheck',
    help: 'Underline misspelled words as you write. Right-click one for suggestions and to add it to your dictionary. Code blocks, inline code, and URLs are left alone.',
    also: refreshSpellAttribute,
  },
  {
    kind: 'switch',
    key: 'pasteHtmlAsMarkdown',
    label: 'Convert pasted HTML to Markdown',
    help: 'Text copied from a web page or a document keeps its links, headings, lists, and emphasis as Markdown. Ctrl+Shift+V pastes plain text instead. Code blocks and the frontmatter always get plain text.',
  },
  {
    kind: 'switch',
    key: 'indentWithTabs',
    label: 'Indent using tabs',
    help: 'Tab indents a list item or a line with a tab character, as Obsidian does. Turn this off to indent with two spaces.',
    also: refreshIndentUnit,
  },
  { kind: 'switch', key: 'readableLineLength', label: 'Readable line length', help: 'Limit the editor to a comfortable measure.' },
];

const FEATURE_SWITCHES: [BoolKey, string, string][] = [
  ['showToolbar', 'Editing toolbar', 'Show the formatting toolbar above the editor.'],
  ['showPreviewToggle', 'Preview toggle', 'Show the preview button in the toolbar.'],
  ['showSeo', 'SEO panel', 'Show SEO audit in the right panel (and its shortcut).'],
  ['showTags', 'Tags panel', 'Show the Tags tab in the right panel. Off for sites that do not use tags.'],
  ['showOutlineHeadingLabels', 'Outline heading labels', 'Show H1, H2, … badges next to headings in the Outline panel. Off by default.'],
  ['showGit', 'Publish', 'Show the git publish button.'],
  ['showDashboard', 'Dashboard', 'Show the content dashboard.'],
  ['showStatusBar', 'Status bar', 'Show the bar along the bottom.'],
  [
    'showTabs',
    'Tab bar',
    'Show open entries as tabs in the title bar. Without it, move between entries with the quick switcher, back and forward, or the file tree.',
  ],
  ['showWordCount', 'Word count', 'Show word count in the status bar.'],
  ['hideFrontmatterInReadingView', 'Hide frontmatter in reading view', 'Hide the frontmatter card while reading. Off by default.'],
  ['hideBranding', 'Hide wexa branding', 'Hide the wordmark in the titlebar. Branding stays on by default.'],
];

export const FEATURE_ROWS: RowSpec[] = [
  ...FEATURE_SWITCHES.map(([key, label, help]): RowSpec => ({
    kind: 'switch',
    key,
    label,
    help,
    also: key === 'hideFrontmatterInReadingView' ? () => applyEditorMode(app.editorMode) : undefined,
  })),
  ...(isLinux
    ? [
        {
          kind: 'switch',
          key: 'systemTitleBar',
          label: 'System title bar',
          help: "Use your desktop's own title bar and window buttons instead of Wexa's.",
        } satisfies RowSpec,
      ]
    : []),
];
