// The icons of callout and `:::` box heads: one mask rule per type in a style element of its own,
// added to the page once.

import pencil from '@phosphor-icons/core/assets/regular/pencil.svg?raw';
import clipboardText from '@phosphor-icons/core/assets/regular/clipboard-text.svg?raw';
import info from '@phosphor-icons/core/assets/regular/info.svg?raw';
import checkSquare from '@phosphor-icons/core/assets/regular/check-square.svg?raw';
import flame from '@phosphor-icons/core/assets/regular/flame.svg?raw';
import check from '@phosphor-icons/core/assets/regular/check.svg?raw';
import question from '@phosphor-icons/core/assets/regular/question.svg?raw';
import warning from '@phosphor-icons/core/assets/regular/warning.svg?raw';
import xCircle from '@phosphor-icons/core/assets/regular/x-circle.svg?raw';
import lightning from '@phosphor-icons/core/assets/regular/lightning.svg?raw';
import bug from '@phosphor-icons/core/assets/regular/bug.svg?raw';
import listBullets from '@phosphor-icons/core/assets/regular/list-bullets.svg?raw';
import quotes from '@phosphor-icons/core/assets/regular/quotes.svg?raw';

const byIcon: [string, string[]][] = [
  [pencil, ['note']],
  [clipboardText, ['abstract', 'summary', 'tldr']],
  [info, ['info']],
  [checkSquare, ['todo']],
  [flame, ['tip', 'hint', 'important']],
  [check, ['success', 'check', 'done']],
  [question, ['question', 'help', 'faq']],
  [warning, ['warning', 'caution', 'attention']],
  [xCircle, ['failure', 'fail', 'missing']],
  [lightning, ['danger', 'error']],
  [bug, ['bug']],
  [listBullets, ['example']],
  [quotes, ['quote', 'cite']],
];

/// The callout types that have an icon, each with its SVG text.
export const calloutIcons: ReadonlyMap<string, string> = new Map(byIcon.flatMap(([svg, types]) => types.map((t) => [t, svg] as const)));

const STYLE_ID = 'wx-callout-icons';

const svgUrl = (svg: string) => `url("data:image/svg+xml,${encodeURIComponent(svg.trim())}")`;

/// Adds the icon rules to the page head the first time; later calls do nothing.
export function installCalloutIcons() {
  if (typeof document === 'undefined' || document.getElementById(STYLE_ID)) return;
  const rules = [...calloutIcons].map(([type, svg]) => {
    const url = svgUrl(svg);
    return `.cm-editor .cm-line.cm-callout-head.cm-callout-${type}::before { mask-image: ${url}; -webkit-mask-image: ${url}; }`;
  });
  // A `:::` head's own icon wins over its type's.
  rules.push(
    '.cm-editor .cm-line.cm-callout-head.cm-callout-custom-icon::before { mask-image: var(--wx-callout-icon); -webkit-mask-image: var(--wx-callout-icon); }',
  );
  const style = document.createElement('style');
  style.id = STYLE_ID;
  style.textContent = rules.join('\n');
  document.head.appendChild(style);
}
