// @vitest-environment jsdom
// The store's file traffic, against a scripted host whose settings file merges top-level keys as
// the core's does.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { projectSettings } from './project-settings.svelte';

const V = '/home/u/site/src/content';
let fake: FakeBridge;
let file: Record<string, unknown>;
let problem: string | null;

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  app.contentRoot = V;
  app.project = null;
  app.status = '';
  app.contentTypes = [];
  file = {};
  problem = null;
  fake.answer('read_wexa_json', () => ({ data: structuredClone(file), problem }));
  fake.answer('write_wexa_json', async (args: Record<string, unknown>) => {
    await Promise.resolve();
    for (const [k, v] of Object.entries(args.updates as Record<string, unknown>)) {
      if (v === null) delete file[k];
      else file[k] = v;
    }
    return null;
  });
});
afterEach(() => {
  vi.useRealTimers();
  app.contentRoot = null;
});

const type = (folder: string) => ({ id: folder, name: folder, folder, titleField: 'title', dateField: '', descriptionField: '', imageField: '', tagsField: '' }) as never;

describe('project settings store', () => {
  it('keeps values it does not understand when the user changes another key', async () => {
    file = { linkForm: 'wiki', theme: 'a b', redirects: false, newerKey: { x: 1 } };
    await projectSettings.load();
    expect([app.linkFormSetting, app.themeSetting, app.redirectsSetting]).toEqual([null, null, false]);
    await projectSettings.setRedirects(true);
    expect(fake.callsOf('write_wexa_json').map((c) => c.args.updates)).toEqual([{ redirects: true }]);
    expect(file).toEqual({ linkForm: 'wiki', theme: 'a b', redirects: true, newerKey: { x: 1 } });
    await projectSettings.setLinkForm(null);
    expect(fake.callsOf('write_wexa_json')).toHaveLength(1);
    await projectSettings.setLinkForm('relative');
    expect(file.linkForm).toBe('relative');
  });

  it('refuses a site URL and a title template it cannot use', async () => {
    await projectSettings.load();
    expect(await projectSettings.setSiteUrl('intranet')).toBe(false);
    expect(await projectSettings.setTitleTemplate('My site')).toBe(false);
    expect(await projectSettings.setSiteUrl('example.com/docs/')).toBe(true);
    expect(await projectSettings.setTitleTemplate(' %s · Docs ')).toBe(true);
    expect(file).toEqual({ site: 'https://example.com/docs', titleTemplate: '%s · Docs' });
    expect(app.siteSetting).toBe('https://example.com/docs');
  });

  it('lands every card edit of a burst, each folder once', async () => {
    file = { cardFields: { Docs: ['old'] } };
    await projectSettings.load();
    await Promise.all([
      projectSettings.setCardFields(type('a'), ['one']),
      projectSettings.setCardFields(type('b'), [' Extra', ' title', '', 'extra', 'x']),
      projectSettings.setCoverFit(type('c'), 'contain'),
      projectSettings.setWrapFieldText(type('d'), true),
      projectSettings.setCardFields(type('docs'), ['new']),
    ]);
    expect(file).toEqual({ cardFields: { docs: ['new'], a: ['one'], b: ['Extra', 'x'] }, coverFit: { c: 'contain' }, wrapFieldText: { d: true } });
    expect(projectSettings.values.cardFields).toEqual(file.cardFields);
  });

  it('writes no card setting into a file it cannot read, and says why for 12 s', async () => {
    file = { cardFields: { a: ['x'] } };
    problem = '.wexa/config.json has merge conflict markers.';
    await projectSettings.load();
    expect(app.status).toBe(problem);
    await projectSettings.setCardFields(type('a'), ['y']);
    expect(fake.callsOf('write_wexa_json')).toEqual([]);
    await vi.advanceTimersByTimeAsync(11_999);
    expect(app.status).toBe(problem);
    await vi.advanceTimersByTimeAsync(1);
    expect(app.status).toBe('');
  });

  it('says a failed write for 8 s and takes the change back', async () => {
    await projectSettings.load();
    fake.fail('write_wexa_json', 'Permission denied');
    await projectSettings.setBuildFormat('file');
    expect(app.status).toBe('Could not write .wexa/config.json: Permission denied');
    expect(app.buildFormatSetting).toBeNull();
    await vi.advanceTimersByTimeAsync(8_000);
    expect(app.status).toBe('');
  });

  it('reads no overrides from broken stored JSON', () => {
    localStorage.setItem(`wexa.typeOverrides.${V}`, '{not json');
    expect(projectSettings.readOverrides()).toEqual({});
    projectSettings.saveTypeOverride('blog', { draftField: 'published' });
    expect(projectSettings.readOverrides()).toEqual({ blog: { draftField: 'published' } });
    localStorage.removeItem(`wexa.typeOverrides.${V}`);
  });
});
