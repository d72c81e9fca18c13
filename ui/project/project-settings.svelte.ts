// The project's own settings kept in the vault's `.wexa/config.json` (it travels with the site in
// git), and the per-type corrections kept on this machine. Setters apply a change at once and
// then save; a save writes only the keys changed since the file was read, so values this UI does
// not understand (or that a newer one wrote) stay until the user sets that key.

import { app, clearStatusAfter, type ContentType, type DataCollection } from '../core/state.svelte';
import { readWexaJson, writeWexaJson } from '../core/client';
import { samePath } from '../core/paths';
import type { VaultEntry } from '../core/client';
import { hiddenPathKey, isAlwaysDropped, nextHiddenLists } from '../core/tree';
import { applyFeatureOverrides, type DialectFeature, type SiteDialect } from '../core/dialect/features';
import { refreshSiteFeatures } from '../editor/host/host';
import type { CollectionDefinition, EntryNote } from '../core/project/entries';
import {
  acceptedTheme,
  acceptedTitleTemplate,
  changedKeys,
  emptySettings,
  normalizeSiteUrl,
  readSettings,
  withFolder,
  listHas,
  type BuildFormat,
  type CardMapKey,
  type CardMaps,
  type LinkForm,
  type MermaidRenderer,
  type SettingsValues,
} from './settings-file';
import {
  applyOverrides,
  cardFieldsToStore,
  draftStartLists,
  isVisible,
  namesFromTitle,
  namingLists,
  parseOverrides,
  startsAsDraft,
  visibilityLists,
  withCardSettings,
  withOverride,
  type TypeOverride,
} from './type-settings';

export type { MermaidRenderer, LinkForm, BuildFormat } from './settings-file';

const CONFIG = '.wexa/config.json';
const OVERRIDES_PREFIX = 'wexa.typeOverrides.';

type Def = CollectionDefinition & ContentType;
const types = () => app.contentTypes as unknown as Def[];
const notes = () => app.notesIndex as unknown as EntryNote[];

function showStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

class ProjectSettings {
  /// The accepted values in force.
  values = $state.raw<SettingsValues>(emptySettings());
  /// The values as last read or written: a save sends what differs from them.
  private stored: SettingsValues = emptySettings();
  private cardChain: Promise<void> = Promise.resolve();

  get markdownFeatures(): Partial<Record<DialectFeature, boolean>> {
    return this.values.markdownFeatures;
  }
  get mermaidRenderer(): MermaidRenderer | null {
    return this.values.mermaidRenderer;
  }

  /// Takes the values of a freshly read file (null: none) into the copy and the app's setting fields.
  adopt(data: Record<string, unknown> | null | undefined) {
    const values = readSettings(data);
    this.stored = values;
    this.publish(values);
  }

  /// Reads the file of the open vault; a problem sentence stays 12 s in the status line, the
  /// data it still gives is used. A failed read counts as no file.
  async load(): Promise<void> {
    this.adopt(null);
    const vault = app.contentRoot;
    if (vault === null) return;
    const read = await readWexaJson(vault, CONFIG).catch(() => null);
    if (!samePath(app.contentRoot, vault)) return;
    if (read?.problem) showStatus(read.problem, 12_000);
    this.adopt(read?.data ?? null);
  }

  private publish(values: SettingsValues) {
    this.values = values;
    app.hiddenPaths = values.hiddenPaths;
    app.shownPaths = values.shownPaths;
    app.linkFormSetting = values.linkForm;
    app.siteSetting = values.site;
    app.buildFormatSetting = values.buildFormat;
    app.redirectsSetting = values.redirects;
    app.titleTemplateSetting = values.titleTemplate;
    app.mermaidRendererSetting = values.mermaidRenderer;
    app.themeSetting = values.theme;
  }

  /// Writes the keys changed since the file was read (null for a key the user cleared); false
  /// when the write failed.
  async save(): Promise<boolean> {
    const vault = app.contentRoot;
    if (vault === null) return false;
    const now = this.values;
    const updates = changedKeys(this.stored, now);
    if (Object.keys(updates).length === 0) return true;
    try {
      await writeWexaJson(vault, CONFIG, updates);
      if (samePath(app.contentRoot, vault)) this.stored = { ...this.stored, ...pick(now, Object.keys(updates)) };
      return true;
    } catch (e) {
      showStatus(`Could not write ${CONFIG}: ${(e as Error).message ?? String(e)}`, 8_000);
      return false;
    }
  }

  /// Applies a change and saves it; a change the file did not take is taken back.
  private async change(part: Partial<SettingsValues>): Promise<boolean> {
    const before = pick(this.values, Object.keys(part));
    const vault = app.contentRoot;
    this.publish({ ...this.values, ...part });
    if (await this.save()) return true;
    if (samePath(app.contentRoot, vault)) this.publish({ ...this.values, ...before });
    return false;
  }

  // --- content types ---

  /// The learned types with the overrides of this machine, the visibility and the card looks applied.
  applyToTypes<T extends CollectionDefinition>(list: readonly T[]): T[] {
    const overridden = applyOverrides(list, this.readOverrides());
    const shown = overridden.map((t) => ({ ...t, enabled: isVisible(t, overridden, this.values) }));
    return withCardSettings(shown, this.values);
  }

  /// Data collections with the user's disabled ones off.
  applyToDataCollections(list: readonly DataCollection[]): DataCollection[] {
    return list.map((d) => ({ ...d, enabled: !this.values.hiddenDataCollections.includes(d.name) }));
  }

  private retype() {
    app.contentTypes = this.applyToTypes(types()) as unknown as ContentType[];
  }

  async setCollectionVisible(type: Def, shown: boolean) {
    await this.change(visibilityLists(type, types(), this.values, shown));
    this.retype();
    const dash = types().find((t) => t.id === app.dashTypeId);
    if (dash && dash.enabled === false) app.dashTypeId = types().find((t) => t.enabled !== false)?.id ?? '';
  }

  async setDataCollectionEnabled(name: string, enabled: boolean) {
    const rest = this.values.hiddenDataCollections.filter((n) => n !== name);
    if (!enabled) rest.push(name);
    await this.change({ hiddenDataCollections: rest.sort() });
    app.dataCollections = this.applyToDataCollections(app.dataCollections);
  }

  async setFlatListing(type: Def, flat: boolean) {
    await this.change({ flatCollections: withFolder(this.values.flatCollections, type.folder, flat) });
    this.retype();
  }

  startsAsDraft(type: Def): boolean {
    return startsAsDraft(type, this.values);
  }

  async setDraftStart(type: Def, draft: boolean) {
    await this.change(draftStartLists(type, this.values, draft));
  }

  namesFromTitle(type: Def): boolean {
    return namesFromTitle(type, notes(), types(), this.values);
  }

  async setFileNaming(type: Def, byTitle: boolean) {
    await this.change(namingLists(type, notes(), types(), this.values, byTitle));
  }

  // --- the file tree ---

  /// Hides or shows a tree entry; names the tools own change nothing.
  async setPathVisible(entry: Pick<VaultEntry, 'path' | 'isDir' | 'name'>, shown: boolean) {
    const vault = app.contentRoot;
    if (vault === null || isAlwaysDropped(entry.name)) return;
    const key = hiddenPathKey(entry.path, entry.isDir, { vault, projectRoot: app.project?.root ?? null });
    if (key === null) return;
    await this.change(nextHiddenLists(this.values, key, !shown, entry.name.startsWith('.')));
  }

  // --- site-wide values ---

  async setLinkForm(value: LinkForm | null) {
    await this.change({ linkForm: value });
  }
  /// Stored only as an address of a host; anything else clears nothing and answers false.
  async setSiteUrl(text: string | null): Promise<boolean> {
    const value = text === null || text.trim() === '' ? null : normalizeSiteUrl(text);
    if (text !== null && text.trim() !== '' && value === null) return false;
    await this.change({ site: value });
    return true;
  }
  async setBuildFormat(value: BuildFormat | null) {
    await this.change({ buildFormat: value });
  }
  async setRedirects(value: boolean | null) {
    await this.change({ redirects: value });
  }
  /// Stored only when the trimmed text holds "%s".
  async setTitleTemplate(text: string | null): Promise<boolean> {
    const value = text === null || text.trim() === '' ? null : acceptedTitleTemplate(text);
    if (text !== null && text.trim() !== '' && value === null) return false;
    await this.change({ titleTemplate: value });
    return true;
  }
  async setTheme(text: string | null): Promise<boolean> {
    const value = text === null || text === '' ? null : acceptedTheme(text);
    if (text !== null && text !== '' && value === null) return false;
    await this.change({ theme: value });
    return true;
  }

  /// A renderer, or automatic (null).
  async setMermaidRenderer(value: MermaidRenderer | null) {
    const saved = this.change({ mermaidRenderer: value });
    refreshSiteDialect();
    if (!(await saved)) refreshSiteDialect();
  }

  /// On, off, or automatic (null) for one Markdown feature.
  async setFeature(feature: DialectFeature, value: boolean | null) {
    const next = { ...this.values.markdownFeatures };
    if (value === null) delete next[feature];
    else next[feature] = value;
    const saved = this.change({ markdownFeatures: next });
    refreshSiteDialect();
    if (!(await saved)) refreshSiteDialect();
  }
  setMarkdownFeature = (feature: DialectFeature, value: boolean | null) => this.setFeature(feature, value);

  // --- card looks, one folder at a time ---

  async setCoverFit(type: Def, fit: 'cover' | 'contain') {
    await this.saveCardSetting('coverFit', type.folder, fit === 'contain' ? 'contain' : null);
  }
  async setCardFields(type: Def, fields: readonly string[]) {
    await this.saveCardSetting('cardFields', type.folder, cardFieldsToStore(fields, type));
  }
  async setWrapFieldText(type: Def, wrap: boolean) {
    await this.saveCardSetting('wrapFieldText', type.folder, wrap ? true : null);
  }

  /// Updates one folder of a card map: the file is read again and only that key written, each
  /// call after the one before, so quick edits of different folders all land.
  saveCardSetting(map: CardMapKey, folder: string, value: unknown): Promise<void> {
    const run = async () => {
      const vault = app.contentRoot;
      if (vault === null) return;
      const read = await readWexaJson(vault, CONFIG).catch((e: unknown) => ({ data: null, problem: (e as Error).message ?? String(e) }));
      if (read.problem) {
        showStatus(read.problem, 12_000);
        return;
      }
      const old = read.data?.[map];
      const next: Record<string, unknown> = old !== null && typeof old === 'object' && !Array.isArray(old) ? { ...(old as object) } : {};
      for (const k of Object.keys(next)) if (k.toLowerCase() === folder.toLowerCase()) delete next[k];
      if (value !== null && value !== undefined) next[folder.toLowerCase()] = value;
      const written = Object.keys(next).length > 0 ? next : null;
      try {
        await writeWexaJson(vault, CONFIG, { [map]: written });
      } catch (e) {
        showStatus(`Could not write ${CONFIG}: ${(e as Error).message ?? String(e)}`, 8_000);
        return;
      }
      if (!samePath(app.contentRoot, vault)) return;
      const accepted = readSettings({ [map]: written })[map] as CardMaps[typeof map];
      this.values = { ...this.values, [map]: accepted };
      this.stored = { ...this.stored, [map]: accepted };
      this.retype();
    };
    const next = this.cardChain.then(run, run);
    this.cardChain = next.catch(() => {});
    return next;
  }

  // --- corrections kept on this machine ---

  private overridesKey(): string | null {
    return app.contentRoot === null ? null : OVERRIDES_PREFIX + app.contentRoot.replace(/\/+$/, '');
  }

  readOverrides(): Record<string, TypeOverride> {
    const key = this.overridesKey();
    if (key === null) return {};
    try {
      return parseOverrides(storage()?.getItem(key) ?? null);
    } catch {
      return {};
    }
  }

  /// Merges a correction into the stored one of a type and applies it to the live type.
  saveTypeOverride(id: string, partial: TypeOverride) {
    const key = this.overridesKey();
    if (key === null) return;
    const all = this.readOverrides();
    all[id] = { ...all[id], ...partial };
    try {
      storage()?.setItem(key, JSON.stringify(all));
    } catch {
      // a full or unreadable storage keeps the correction for this run only
    }
    app.contentTypes = types().map((t) => (t.id === id ? withOverride(t, partial) : t)) as unknown as ContentType[];
  }
}

function pick(values: SettingsValues, keys: string[]): Partial<SettingsValues> {
  return Object.fromEntries(keys.map((k) => [k, values[k as keyof SettingsValues]])) as Partial<SettingsValues>;
}

export { listHas };
export const projectSettings = new ProjectSettings();

/// The site's theme choice: a theme id, "off", or null for automatic detection.
export const setThemeSetting = (value: string | null) => projectSettings.setTheme(value);

/// The detected record with the project's overrides, and the editor rebuilt for it.
export function refreshSiteDialect() {
  const detected = app.siteDialectDetected as SiteDialect | null;
  if (detected === null) app.siteDialect = null;
  else {
    const d = applyFeatureOverrides(detected, projectSettings.markdownFeatures);
    app.siteDialect = projectSettings.mermaidRenderer ? { ...d, mermaidRenderer: projectSettings.mermaidRenderer } : d;
  }
  refreshSiteFeatures();
}
