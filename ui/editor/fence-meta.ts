// The options of a code fence's info string, in the syntax the site's code blocks read: a
// language, then `title="…"`, `frame=…`, flags such as `showLineNumbers` and `wrap`, and line
// ranges `{2-3}`, `ins={5}`, `del={"Old":6}`, `mark={…}`.

export type FrameKind = 'none' | 'code' | 'terminal';

export type CodeFenceMeta = {
  lang: string;
  highlightLang: string;
  title: string | null;
  frame: FrameKind;
  showLineNumbers: boolean;
  startLineNumber: number;
  wrap: boolean;
  mark: Set<number>;
  ins: Set<number>;
  del: Set<number>;
};

const OPTION_NAMES = new Set(['title', 'frame', 'wrap', 'showlinenumbers', 'startlinenumber', 'ins', 'del', 'mark', 'lang']);
const TERMINAL = new Set(['bash', 'sh', 'shell', 'zsh', 'fish', 'powershell', 'ps', 'ps1', 'pwsh', 'cmd', 'batch', 'console', 'terminal', 'shellsession']);

function flag(info: string, name: string): boolean | null {
  const m = new RegExp(`(?:^|(?<=\\s))${name}(?:=(true|false))?(?![\\w-])`, 'i').exec(info);
  if (!m) return null;
  return m[1] === undefined ? true : m[1].toLowerCase() === 'true';
}

function stringOption(info: string, name: string): string | null {
  const m = new RegExp(`(?:^|(?<=\\s))${name}\\s*=\\s*`, 'i').exec(info);
  if (!m) return null;
  const at = m.index + m[0].length;
  const q = info[at];
  if (q === '"' || q === "'") {
    let out = '';
    for (let i = at + 1; i < info.length; i++) {
      if (info[i] === '\\' && i + 1 < info.length) out += info[++i];
      else if (info[i] === q) return out;
      else out += info[i];
    }
  }
  const run = /^[^\s{]+/.exec(info.slice(at));
  return run ? run[0] : null;
}

function braceOption(info: string, name: string): string | null {
  const m = new RegExp(`(?:^|(?<=\\s))${name}\\s*=\\s*(?=\\{)`, 'i').exec(info);
  if (!m) return null;
  const open = m.index + m[0].length;
  let depth = 0;
  for (let i = open; i < info.length; i++) {
    if (info[i] === '{') depth++;
    else if (info[i] === '}' && --depth === 0) return info.slice(open + 1, i);
  }
  return null;
}

/// Line numbers of a range text: "2-3, 5", with quoted labels in front ("Old":6) dropped.
export function parseLineRanges(text: string): Set<number> {
  const cleaned = text.replace(/\\"/g, '"').replace(/(?:"[^"]*"|'[^']*')(?=:)/g, '');
  const out = new Set<number>();
  for (const m of cleaned.matchAll(/(\d+)(?:\s*-\s*(\d+))?/g)) {
    const a = Number(m[1]);
    const b = m[2] === undefined ? a : Number(m[2]);
    for (let n = Math.min(a, b); n <= Math.max(a, b); n++) out.add(n);
  }
  return out;
}

export function parseFenceMeta(rawInfo: string): CodeFenceMeta {
  const info = rawInfo.trim();
  const first = /^[^\s{=]*/.exec(info)![0];
  const lang = OPTION_NAMES.has(first.toLowerCase()) ? '' : first;
  const langOption = stringOption(info, 'lang');
  const chosen = langOption ?? lang;
  const highlightLang = chosen.toLowerCase() === 'diff' ? lang : chosen;
  const frameOption = stringOption(info, 'frame')?.toLowerCase();
  const frame: FrameKind =
    frameOption === 'none' || frameOption === 'code' || frameOption === 'terminal'
      ? frameOption
      : TERMINAL.has(lang.toLowerCase()) || TERMINAL.has(highlightLang.toLowerCase())
        ? 'terminal'
        : 'code';
  const start = stringOption(info, 'startLineNumber');
  const mark = new Set<number>();
  // Bare groups: "{…}" without inner braces, at the start or after white space, not after "=".
  for (const m of info.matchAll(/(?:^|(?<=\s))\{([^{}]*)\}/g)) {
    const before = info.slice(0, m.index).trimEnd();
    if (!before.endsWith('=')) for (const n of parseLineRanges(m[1])) mark.add(n);
  }
  const markOption = braceOption(info, 'mark');
  if (markOption !== null) for (const n of parseLineRanges(markOption)) mark.add(n);
  const ins = braceOption(info, 'ins');
  const del = braceOption(info, 'del');
  return {
    lang,
    highlightLang,
    title: stringOption(info, 'title'),
    frame,
    showLineNumbers: flag(info, 'showLineNumbers') === true,
    startLineNumber: start !== null && /^\d+$/.test(start) ? Number(start) : 1,
    wrap: flag(info, 'wrap') === true,
    mark,
    ins: ins === null ? new Set() : parseLineRanges(ins),
    del: del === null ? new Set() : parseLineRanges(del),
  };
}
