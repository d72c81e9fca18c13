// The audit's thresholds from the SEO settings, each minimum and maximum pair put in order (a
// user who typed the larger number first still gets a band).

import { settings } from '../core/prefs/settings.svelte';
import type { SeoThresholds } from './seo-audit';

const ordered = (a: number, b: number): [number, number] => (a <= b ? [a, b] : [b, a]);

export function seoThresholds(s: typeof settings = settings): SeoThresholds {
  const [titleMin, titleMax] = ordered(s.seoTitleMin, s.seoTitleMax);
  const [descMin, descMax] = ordered(s.seoDescMin, s.seoDescMax);
  const [densityMin, densityMax] = ordered(s.seoDensityMin, s.seoDensityMax);
  const [imageNameMin, imageNameMax] = ordered(s.seoImageNameMin, s.seoImageNameMax);
  return {
    titleMin,
    titleMax,
    descMin,
    descMax,
    minWords: s.seoMinWords,
    densityMin,
    densityMax,
    gradeWarnAbove: s.seoGradeWarnAbove,
    imageNameMin,
    imageNameMax,
  };
}
