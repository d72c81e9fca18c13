import { expect, it } from 'vitest';
import { app } from '../state.svelte';
import { applyFeatureOverrides, dialectFeatures, isFeatureOn, type FeatureSupport, type SiteDialect } from './features';

function dialect(over: Partial<Record<(typeof dialectFeatures)[number], FeatureSupport>> = {}): SiteDialect {
  const features = Object.fromEntries(
    dialectFeatures.map((f) => [f, over[f] ?? { renders: true, via: ['test'] }]),
  ) as SiteDialect['features'];
  return { processor: 'unified', astroMajor: 5, features, imageGrid: null, mermaidRenderer: 'mermaid' };
}

it('counts a feature off only when renders is exactly false', () => {
  expect(isFeatureOn('math', null)).toBe(true);
  expect(isFeatureOn('math', dialect({ math: { renders: null, via: [] } }))).toBe(true);
  expect(isFeatureOn('math', dialect({ math: { renders: false, via: [] } }))).toBe(false);
  expect(isFeatureOn('callouts', dialect({ math: { renders: false, via: [] } }))).toBe(true);
});

it("reads the app's dialect by default", () => {
  app.siteDialect = null;
  expect(isFeatureOn('math')).toBe(true);
  app.siteDialect = dialect({ math: { renders: false, via: [] } });
  expect(isFeatureOn('math')).toBe(false);
  app.siteDialect = null;
});

it('overrides replace renders and keep what detection said', () => {
  const detected = dialect();
  const out = applyFeatureOverrides(detected, { math: false, callouts: 'yes', bogus: true });
  expect(out.features.math).toEqual({ renders: false, via: ['test'], overridden: true, detected: true });
  expect(out.features.callouts).toBe(detected.features.callouts);
  expect(isFeatureOn('math', out)).toBe(false);
  expect(detected.features.math.renders).toBe(true);
});
