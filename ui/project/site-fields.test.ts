import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import {
  buildSiteConfigFields,
  loadSiteConfigFields,
  optionsWithCurrent,
  queueSiteConfigPatch,
  schemaCandidates,
  schemaEntries,
  type ConfigValue,
} from './site-fields';

const value = (key: string, valueKind: ConfigValue['valueKind'], v: string): ConfigValue => ({ key, valueKind, value: v });
const VALUES = [
  value('SITE_TITLE', 'string', 'Acme'),
  value('FEATURE_TOC', 'bool', 'true'),
  value('COOKIE_CONSENT_ENABLED', 'bool', 'false'),
  value('MY_WIDGET_COUNT', 'number', '3'),
];
const shape = (f: { title: string; control: string }) => [f.title, f.control];

describe('site settings fields', () => {
  it('builds fields from the table, leaving excluded and advanced keys out', () => {
    expect(buildSiteConfigFields(VALUES, 'unknown', new Map(), false).map(shape)).toEqual([
      ['Site title', 'text'],
      ['Table of contents', 'toggle'],
    ]);
    const advanced = buildSiteConfigFields(VALUES, 'unknown', new Map(), true);
    expect(advanced.map(shape).at(-1)).toEqual(['My Widget Count', 'number']);
    expect(advanced.at(-1)?.scope).toBe('advanced');
    expect(buildSiteConfigFields([value('FEATURE_SHOW_TAGS', 'bool', 'true')], 'unknown', new Map(), false)[0].title).toBe('Show Tags');
  });

  it('a schema group lists its fields first, as its controls; a repeated id keeps its first order', () => {
    const schema = schemaEntries({
      settings: [{ id: 'FEATURE_TOC', title: 'Contents' }],
      groups: [
        { title: 'Widgets', settings: [{ id: 'MY_WIDGET_COUNT', scope: 'basic', type: 'select', options: ['1', '3', '5'] }] },
        { title: 'Again', settings: [{ id: 'FEATURE_TOC', title: 'Table' }] },
      ],
    });
    expect(schema.get('FEATURE_TOC')).toMatchObject({ title: 'Table', group: 'Again', order: 0 });
    const fields = buildSiteConfigFields(VALUES, 'unknown', schema, false);
    expect(fields.map((f) => [f.key, f.control, f.group])).toEqual([
      ['FEATURE_TOC', 'toggle', 'Again'],
      ['MY_WIDGET_COUNT', 'select', 'Widgets'],
      ['SITE_TITLE', 'text', null],
    ]);
  });

  it('offers a current value missing from the options first', () => {
    const [theme] = buildSiteConfigFields([value('THEME', 'string', 'mine')], 'unknown', new Map(), false);
    expect(optionsWithCurrent(theme).slice(0, 2).map((o) => o.value)).toEqual(['mine', 'minimal']);
    expect(optionsWithCurrent(theme).at(-1)?.value).toBe('custom');
  });

  it('tries each schema file once, in order', () => {
    expect(schemaCandidates('/p/src/config.ts', '/p')).toEqual([
      '/p/src/config.settings.yaml',
      '/p/src/config.settings.yml',
      '/p/src/config.settings.json',
      '/p/config.settings.yaml',
      '/p/config.settings.json',
    ]);
  });
});

describe('loading and writing marked values', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    vi.useFakeTimers();
    bridge = installFakeBridge().answer('patch_site_config', null);
  });
  afterEach(() => vi.useRealTimers());

  it('reads a YAML schema beside the config', async () => {
    const yaml = new TextEncoder().encode('groups:\n  - title: Widgets\n    settings:\n      - id: MY_WIDGET_COUNT\n        scope: basic\n');
    bridge
      .answer('scan_site_config', VALUES)
      .answer('read_file_bytes', (args: Record<string, unknown>) => {
        if (args.path === '/p/src/config.settings.yaml') return [...yaml];
        throw new Error('not found');
      });
    const answer = await loadSiteConfigFields('/p/src/config.ts', false, { contentRoot: '/p/src/content', projectRoot: '/p', family: 'unknown' });
    expect(answer.error).toBeNull();
    expect(answer.fields.map((f) => f.key)).toEqual(['MY_WIDGET_COUNT', 'SITE_TITLE', 'FEATURE_TOC']);
    expect(await loadSiteConfigFields('/p/src/config.ts', false, { contentRoot: null, projectRoot: '/p', family: '' })).toEqual({
      fields: [],
      error: 'No project open',
    });
  });

  it('debounces text per key and writes switches at once', async () => {
    const title = { key: 'SITE_TITLE', valueKind: 'string', control: 'text' } as const;
    const toc = { key: 'FEATURE_TOC', valueKind: 'bool', control: 'toggle' } as const;
    const patches = () => bridge.callsOf('patch_site_config').map((c) => [c.args.key, c.args.value]);
    let last: Promise<boolean> = Promise.resolve(false);
    for (const text of ['A', 'Ac', 'Acm', 'Acme']) {
      last = queueSiteConfigPatch('/p/src/config.ts', title, text);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(patches()).toEqual([]);
    await vi.advanceTimersByTimeAsync(199);
    expect(patches()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await last).toBe(true);
    expect(patches()).toEqual([['SITE_TITLE', 'Acme']]);

    void queueSiteConfigPatch('/p/src/config.ts', toc, 'false');
    void queueSiteConfigPatch('/p/src/config.ts', toc, 'true');
    await vi.advanceTimersByTimeAsync(0);
    expect(patches().slice(1)).toEqual([
      ['FEATURE_TOC', 'false'],
      ['FEATURE_TOC', 'true'],
    ]);
  });
});
