import { Compartment, type Extension } from '@codemirror/state';
import { ViewPlugin } from '@codemirror/view';

// Each language's parser is a chunk of its own, loaded the first time a file needs it: none of
// them is part of the start-up script.
const byExtension: Record<string, () => Promise<Extension>> = {
  ts: () => import('@codemirror/lang-javascript').then((m) => m.javascript({ typescript: true })),
  mts: () => import('@codemirror/lang-javascript').then((m) => m.javascript({ typescript: true })),
  cts: () => import('@codemirror/lang-javascript').then((m) => m.javascript({ typescript: true })),
  tsx: () => import('@codemirror/lang-javascript').then((m) => m.javascript({ typescript: true, jsx: true })),
  jsx: () => import('@codemirror/lang-javascript').then((m) => m.javascript({ jsx: true })),
  js: () => import('@codemirror/lang-javascript').then((m) => m.javascript()),
  mjs: () => import('@codemirror/lang-javascript').then((m) => m.javascript()),
  cjs: () => import('@codemirror/lang-javascript').then((m) => m.javascript()),
  json: () => import('@codemirror/lang-json').then((m) => m.json()),
  canvas: () => import('@codemirror/lang-json').then((m) => m.json()),
  css: () => import('@codemirror/lang-css').then((m) => m.css()),
  html: () => import('@codemirror/lang-html').then((m) => m.html()),
  htm: () => import('@codemirror/lang-html').then((m) => m.html()),
  astro: () => import('@codemirror/lang-html').then((m) => m.html()),
  svelte: () => import('@codemirror/lang-html').then((m) => m.html()),
  vue: () => import('@codemirror/lang-html').then((m) => m.html()),
  yaml: () => import('@codemirror/lang-yaml').then((m) => m.yaml()),
  yml: () => import('@codemirror/lang-yaml').then((m) => m.yaml()),
  base: () => import('@codemirror/lang-yaml').then((m) => m.yaml()),
  xml: () => import('@codemirror/lang-xml').then((m) => m.xml()),
};

const loaded = new Map<string, Extension>();
const loading = new Map<string, Promise<Extension>>();

function extensionOf(path: string): string | null {
  const dot = path.lastIndexOf('.');
  const slash = path.lastIndexOf('/');
  if (dot < 0 || dot < slash) return null;
  const ext = path.slice(dot + 1).toLowerCase();
  return Object.hasOwn(byExtension, ext) ? ext : null;
}

/// Loads the language of a text file (see `textFileLanguage`); plain text for anything else.
export function loadTextFileLanguage(path: string): Promise<Extension> {
  const ext = extensionOf(path);
  if (ext === null) return Promise.resolve([]);
  let pending = loading.get(ext);
  if (!pending) {
    pending = byExtension[ext]().then((language) => {
      loaded.set(ext, language);
      return language;
    });
    // A chunk that failed to load is asked for again by the next file.
    pending.catch(() => loading.delete(ext));
    loading.set(ext, pending);
  }
  return pending;
}

/// The language a text file is edited with, by the text after its last "."; plain text for
/// anything else. A language not loaded yet comes into the view as soon as its chunk arrives.
export function textFileLanguage(path: string): Extension {
  const ext = extensionOf(path);
  if (ext === null) return [];
  const ready = loaded.get(ext);
  if (ready) return ready;
  const slot = new Compartment();
  const arrival = ViewPlugin.define((view) => {
    let live = true;
    loadTextFileLanguage(path).then(
      (language) => {
        if (live && slot.get(view.state) !== undefined) view.dispatch({ effects: slot.reconfigure(language) });
      },
      (e) => console.error(`loading the language of ${path} failed`, e),
    );
    return { destroy: () => void (live = false) };
  });
  return [slot.of([]), arrival];
}
