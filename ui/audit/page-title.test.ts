import { describe, expect, it } from 'vitest';
import { siteTitleParts } from './page-title';
import { AppState } from '../core/state.svelte';

const state = (project: Record<string, string> | null, setting: string | null = null) => {
  const s = new AppState();
  s.project = project ? { root: '/p', hasAstro: true, packageManager: 'npm', ...project } : null;
  s.titleTemplateSetting = setting;
  return s;
};

describe('siteTitleParts', () => {
  it.each([
    ['a set template with "%s" wins', state({ siteTitle: 'Site', titlePrefix: 'P ' }, '%s · Docs'), { title: 'Site', prefix: '', suffix: '', template: '%s · Docs' }],
    ['a set template without "%s" is ignored', state({ titleSuffix: ' - S' }, 'Docs'), { title: '', prefix: '', suffix: ' - S', template: '' }],
    ['the detected parts', state({ siteTitle: 'Site', titleTemplate: '%s — Site' }), { title: 'Site', prefix: '', suffix: '', template: '%s — Site' }],
    ['only a site title', state({ siteTitle: 'My Site' }), { title: 'My Site', prefix: '', suffix: ' | My Site', template: '' }],
    ['no project', state(null), { title: '', prefix: '', suffix: '', template: '' }],
  ])('%s', (_n, s, want) => expect(siteTitleParts(s)).toEqual(want));
});
