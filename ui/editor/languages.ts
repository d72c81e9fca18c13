import type { Extension } from '@codemirror/state';
import { javascript } from '@codemirror/lang-javascript';
import { json } from '@codemirror/lang-json';
import { css } from '@codemirror/lang-css';
import { html } from '@codemirror/lang-html';
import { yaml } from '@codemirror/lang-yaml';
import { xml } from '@codemirror/lang-xml';

const byExtension: Record<string, () => Extension> = {
  ts: () => javascript({ typescript: true }),
  mts: () => javascript({ typescript: true }),
  cts: () => javascript({ typescript: true }),
  tsx: () => javascript({ typescript: true, jsx: true }),
  jsx: () => javascript({ jsx: true }),
  js: () => javascript(),
  mjs: () => javascript(),
  cjs: () => javascript(),
  json: () => json(),
  canvas: () => json(),
  css: () => css(),
  html: () => html(),
  htm: () => html(),
  astro: () => html(),
  svelte: () => html(),
  vue: () => html(),
  yaml: () => yaml(),
  yml: () => yaml(),
  base: () => yaml(),
  xml: () => xml(),
};

/// The language a text file is edited with, by the text after its last "."; plain text for
/// anything else.
export function textFileLanguage(path: string): Extension {
  const dot = path.lastIndexOf('.');
  const slash = path.lastIndexOf('/');
  if (dot < 0 || dot < slash) return [];
  return byExtension[path.slice(dot + 1).toLowerCase()]?.() ?? [];
}

