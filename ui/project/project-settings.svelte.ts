// The project's own settings kept in the vault's `.wexa/config.json` that the editor follows:
// the user's corrections of the site dialect (`markdownFeatures`) and the diagram renderer.
// Each setter applies the change at once and then writes only the key it changed.

import { app } from '../core/state.svelte';
import { writeWexaJson } from '../core/client';
import { dialectFeatures, type DialectFeature } from '../core/dialect/features';
import { refreshSiteDialect } from '../core/dialect/refresh';

export type MermaidRenderer = 'pele' | 'mermaid' | 'merman';
const renderers: readonly string[] = ['pele', 'mermaid', 'merman'];
const CONFIG = '.wexa/config.json';

class ProjectSettings {
  markdownFeatures = $state.raw<Partial<Record<DialectFeature, boolean>>>({});
  mermaidRenderer = $state<MermaidRenderer | null>(null);

  /// Takes the values of a freshly read configuration (null: none, every value automatic).
  adopt(data: Record<string, unknown> | null | undefined) {
    const features: Partial<Record<DialectFeature, boolean>> = {};
    const stored = data?.markdownFeatures;
    if (stored && typeof stored === 'object' && !Array.isArray(stored))
      for (const f of dialectFeatures) {
        const v = (stored as Record<string, unknown>)[f];
        if (typeof v === 'boolean') features[f] = v;
      }
    this.markdownFeatures = features;
    const r = data?.mermaidRenderer;
    this.mermaidRenderer = typeof r === 'string' && renderers.includes(r) ? (r as MermaidRenderer) : null;
    app.mermaidRendererSetting = this.mermaidRenderer;
  }

  /// On, off, or automatic (null) for one feature; the stored object goes when it empties.
  async setFeature(feature: DialectFeature, value: boolean | null) {
    const next = { ...this.markdownFeatures };
    if (value === null) delete next[feature];
    else next[feature] = value;
    this.markdownFeatures = next;
    refreshSiteDialect();
    await save({ markdownFeatures: Object.keys(next).length > 0 ? next : null });
  }

  /// A renderer, or automatic (null).
  async setMermaidRenderer(value: MermaidRenderer | null) {
    this.mermaidRenderer = value;
    app.mermaidRendererSetting = value;
    refreshSiteDialect();
    await save({ mermaidRenderer: value });
  }
}

async function save(updates: Record<string, unknown>) {
  const vault = app.contentRoot;
  if (vault === null) return;
  try {
    await writeWexaJson(vault, CONFIG, updates);
  } catch (e) {
    app.status = (e as Error).message;
  }
}

export const projectSettings = new ProjectSettings();
