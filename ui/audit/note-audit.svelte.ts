// The audit of the note open in the editor, behind the SEO tab. The front matter is read from
// the editor's own text, so a title typed a moment ago is scored before any save; the index
// entry's front matter stands in while the block does not parse.

import type { Text } from '@codemirror/state';
import { parseYamlBounded } from '../core/text/yaml-read';
import { activeText } from '../core/editor/host';
import { appHooks } from '../core/hooks';
import { baseName } from '../core/paths';
import { app, contentRelative, findNote, type AppState } from '../core/state.svelte';
import { splitNoteFrontmatter } from '../core/text/frontmatter-split';
import { siteTitleParts } from './page-title';
import { cachedLinkIndex, linkIndexFor } from '../links/link-cache';
import { contentTypeOf, type CollectionDefinition, type EntryNote } from '../project/entries';
import { entryAuditInput } from './audit-input';
import { auditEntry, collectExternalLinks, type SeoAudit } from './seo-audit';
import { seoThresholds } from './thresholds';

const isPlainObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/// The front matter of a note's text: its block parsed, {} without a block, null when it does
/// not parse.
export function editorFrontmatter(text: string): Record<string, unknown> | null {
  const lines = splitNoteFrontmatter(text).frontmatter;
  if (lines === null) return {};
  try {
    const value: unknown = parseYamlBounded(lines.join('\n'));
    if (value === null || value === undefined) return {};
    return isPlainObject(value) ? value : null;
  } catch {
    return null;
  }
}

/// The front-matter block of the active editor text, as the audit's rerun trigger sees it.
class EditorBlock {
  text = $state('');
  /// Moves on when the body's web links no longer match the audit's (an edit that keeps the
  /// word count can still change a link, and the link results must not outlive it).
  links = $state(0);
}
export const editorBlock = new EditorBlock();

// Reading the links costs a pass over the note: done after a pause in typing, and only while the
// audit is on screen.
const LINKS_PAUSE_MS = 300;
let linksTimer: ReturnType<typeof setTimeout> | null = null;

// A note's first lines up to its front matter's closing line, all the front matter split reads
// (a note without front matter gives ''): a long note is not joined on every key.
function frontmatterHead(doc: Text): string {
  if (doc.lines < 2 || doc.line(1).text !== '---') return '';
  for (let n = 2; n <= doc.lines; n++) {
    const line = doc.line(n);
    if (line.text.startsWith('---')) return doc.sliceString(0, line.to);
  }
  return '';
}

appHooks.editorTextChanged = (path, doc) => {
  if (path !== app.active) return;
  const lines = splitNoteFrontmatter(frontmatterHead(doc)).frontmatter;
  const block = lines === null ? '' : lines.join('\n');
  if (block !== editorBlock.text) editorBlock.text = block;
  if (app.rightTab !== 'seo' || !app.rightOpen || app.seoAudit === null) return;
  if (linksTimer !== null) clearTimeout(linksTimer);
  linksTimer = setTimeout(() => {
    linksTimer = null;
    const audit = app.seoAudit as SeoAudit | null;
    const now = activeText();
    if (!audit || now === null || app.active !== path) return;
    if (collectExternalLinks(splitNoteFrontmatter(now).body).join('\n') !== audit.externalLinks.join('\n')) editorBlock.links++;
  }, LINKS_PAUSE_MS);
};

/// Audits the active note into `seoAudit`; false (and no audit) without a note or its text.
export function runNoteAudit(state: AppState = app, readText: () => string | null = activeText): boolean {
  const path = state.active;
  const text = path === null ? null : readText();
  if (path === null || text === null) {
    state.seoAudit = null;
    return false;
  }
  const indexed = findNote(path, state);
  const types = state.contentTypes as unknown as CollectionDefinition[];
  const type = indexed ? contentTypeOf(indexed, types) : null;
  const frontmatter = editorFrontmatter(text) ?? indexed?.frontmatter ?? {};
  const note: EntryNote = indexed ?? { relPath: contentRelative(path, state), name: baseName(path), frontmatter };
  const root = state.contentRoot;
  const links = root !== null ? cachedLinkIndex(root) : null;
  const audit: SeoAudit = auditEntry(
    entryAuditInput({
      note,
      frontmatter,
      body: splitNoteFrontmatter(text).body,
      type,
      thresholds: seoThresholds(),
      links,
      titleParts: siteTitleParts(state),
      indexed: indexed !== undefined,
    }),
  );
  state.seoAudit = audit;
  if (links === null && root !== null)
    linkIndexFor(root).then(
      () => {
        if (state.active === path && state.contentRoot === root && cachedLinkIndex(root) !== null) runNoteAudit(state, readText);
      },
      () => {
        // Without the index the internal-link check stays unchecked.
      },
    );
  return true;
}

/// Shows the SEO tab and audits the active note.
export function openSeoPanel(state: AppState = app) {
  state.rightOpen = true;
  state.rightTab = 'seo';
  if (state.active !== null) runNoteAudit(state);
}

/// Sends the Settings screen to the SEO group of its content section.
export function openSeoSettings(state: AppState = app) {
  state.settingsSection = 'content';
  state.settingsGroup = 'seo';
  state.settingsOpen = true;
}
