// The parts the site composes page titles from: the project's own template setting when it
// names the title ("%s"), else what was detected in the site's layout, else " | " and the site's
// title as a suffix.

import { app, type AppState } from '../core/state.svelte';
import type { TitleParts } from './seo-audit';

export type SiteTitleParts = TitleParts & { title: string; prefix: string; suffix: string; template: string };

export function siteTitleParts(state: AppState = app): SiteTitleParts {
  const title = state.project?.siteTitle?.trim() ?? '';
  const setting = state.titleTemplateSetting ?? '';
  if (setting.includes('%s')) return { title, prefix: '', suffix: '', template: setting };
  const prefix = state.project?.titlePrefix ?? '';
  const suffix = state.project?.titleSuffix ?? '';
  const template = state.project?.titleTemplate ?? '';
  if (prefix === '' && suffix === '' && template === '' && title !== '') return { title, prefix, suffix: ` | ${title}`, template };
  return { title, prefix, suffix, template };
}
