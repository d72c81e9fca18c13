// The UI reads as floors, like the core: the base at the bottom, the editor on it, the features
// in one written order, the app that assembles them on top. A file may import its own folder and
// the floors below, never one above or beside it, and no files import each other round in a
// circle. This reads every import of ui/ so that a wrong one fails here, not in a newcomer's head.
import { describe, expect, test } from 'vitest';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';
import { parse } from 'svelte/compiler';

// Lowest first. A file belongs to the longest entry containing it; `mutual` lets the folders of
// one floor import each other (without it a sideways import fails like an upward one).
const FLOORS: { folders: string[]; mutual?: boolean }[] = [
  { folders: ['styles'] },
  { folders: ['core'] },
  { folders: ['editor'] },
  { folders: ['project'] },
  { folders: ['prefs'] },
  { folders: ['outline'] },
  { folders: ['properties'] },
  { folders: ['media'] },
  { folders: ['site'] },
  { folders: ['links'] },
  { folders: ['audit'] },
  { folders: ['vault'] },
  { folders: ['data'] },
  { folders: ['search'] },
  { folders: ['tags'] },
  { folders: ['theme_update'] },
  { folders: ['git'] },
  // The Settings panes and the dashboard show many features' views: they sit above them all,
  // while the stores of ui/prefs and ui/project stay low where the features read them.
  { folders: ['settings'] },
  { folders: ['dashboard'] },
  { folders: ['app', 'main.ts', 'App.svelte'], mutual: true },
  { folders: ['harness'] },
];

const UI = resolve(import.meta.dirname);
const SKIPPED = new Set(['node_modules', 'dist', 'dist-harness']);

interface Import {
  from: string; // ui-relative path of the importing file
  line: number;
  to: string; // ui-relative path of the imported file
}

function sourceFiles(dir = UI): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    if (SKIPPED.has(name)) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...sourceFiles(path));
    else if (/\.(ts|svelte)$/.test(name)) out.push(relative(UI, path));
  }
  return out.sort();
}

function lineAt(text: string, offset: number): number {
  let line = 1;
  for (let i = 0; i < offset; i++) if (text.charCodeAt(i) === 10) line++;
  return line;
}

// The specifiers of one TypeScript text, as TypeScript itself reads them: static, type-only,
// `export … from`, `import()` in code and in types.
function specifiersOf(code: string, base: number, whole: string): { spec: string; line: number }[] {
  return ts.preProcessFile(code, true, true).importedFiles.map((f) => ({
    spec: f.fileName,
    line: lineAt(whole, base + f.pos),
  }));
}

// `import()` written in a component's markup, e.g. `{#await import('./X.svelte')}`.
function markupImports(node: unknown, out: { spec: string; start: number }[]): void {
  if (!node || typeof node !== 'object') return;
  const n = node as Record<string, unknown>;
  if (n.type === 'ImportExpression') {
    const source = n.source as { type?: string; value?: unknown; start?: number } | undefined;
    if (source?.type === 'Literal' && typeof source.value === 'string')
      out.push({ spec: source.value, start: source.start ?? 0 });
  }
  for (const [key, value] of Object.entries(n)) {
    if (key === 'parent') continue;
    if (Array.isArray(value)) for (const v of value) markupImports(v, out);
    else if (value && typeof value === 'object') markupImports(value, out);
  }
}

function specifiersOfFile(file: string, text: string): { spec: string; line: number }[] {
  if (!file.endsWith('.svelte')) return specifiersOf(text, 0, text);
  const ast = parse(text, { modern: true });
  const found: { spec: string; line: number }[] = [];
  for (const script of [ast.module, ast.instance]) {
    if (!script) continue;
    const { start, end } = script.content as unknown as { start: number; end: number };
    found.push(...specifiersOf(text.slice(start, end), start, text));
  }
  const inMarkup: { spec: string; start: number }[] = [];
  markupImports(ast.fragment, inMarkup);
  found.push(...inMarkup.map((m) => ({ spec: m.spec, line: lineAt(text, m.start) })));
  return found;
}

// The ui file a relative specifier names, the way Vite finds it; null for one outside ui/ or for
// a stylesheet or asset.
function resolveSpecifier(file: string, spec: string, known: Set<string>): string | null | undefined {
  if (!spec.startsWith('./') && !spec.startsWith('../')) return null;
  const bare = spec.replace(/\?.*$/, '');
  const target = relative(UI, resolve(UI, dirname(file), bare));
  if (target.startsWith('..')) return null;
  for (const candidate of [target, `${target}.ts`, `${target}/index.ts`]) if (known.has(candidate)) return candidate;
  if (!/\.(ts|js|svelte)$/.test(bare) && /\.[a-z]+$/.test(bare)) return null;
  return undefined;
}

function readImports(): { imports: Import[]; unresolved: string[] } {
  const files = sourceFiles();
  const known = new Set(files);
  const imports: Import[] = [];
  const unresolved: string[] = [];
  // A line holding a value and a type import of one file counts once.
  const seen = new Set<string>();
  for (const file of files) {
    const text = readFileSync(join(UI, file), 'utf8');
    for (const { spec, line } of specifiersOfFile(file, text)) {
      const to = resolveSpecifier(file, spec, known);
      if (to === undefined) unresolved.push(`ui/${file}:${line} imports ${spec}, which is no file`);
      else if (to !== null && !seen.has(`${file}:${line}:${to}`)) {
        seen.add(`${file}:${line}:${to}`);
        imports.push({ from: file, line, to });
      }
    }
  }
  return { imports, unresolved };
}

function floorOf(file: string): { floor: number; folder: string } | null {
  let best: { floor: number; folder: string } | null = null;
  FLOORS.forEach(({ folders }, floor) => {
    for (const folder of folders) {
      const inside = file === folder || file.startsWith(`${folder}/`);
      if (inside && (!best || folder.length > best.folder.length)) best = { floor, folder };
    }
  });
  return best;
}

// Each import that reaches a floor above its own, or a folder beside it on a floor whose folders
// may not use each other, as "ui/<file>:<line> imports ui/<file> (<why>)".
function floorBreaks(imports: Import[]): string[] {
  const out: string[] = [];
  for (const { from, line, to } of imports) {
    const a = floorOf(from);
    const b = floorOf(to);
    const where = `ui/${from}:${line} imports ui/${to}`;
    if (!a || !b) out.push(`${where} (ui/${!a ? from : to} is on no floor)`);
    else if (b.floor > a.floor) out.push(`${where} (${b.folder} is above ${a.folder})`);
    else if (b.floor === a.floor && a.folder !== b.folder && !FLOORS[a.floor].mutual)
      out.push(`${where} (${b.folder} is beside ${a.folder})`);
  }
  return out;
}

// The circles of files, one per strongly connected set, each written as one round trip through
// it (the shortest from its first file) and the rest of the set's files.
function circles(imports: Import[]): string[] {
  const next = new Map<string, Set<string>>();
  for (const { from, to } of imports) {
    if (!next.has(from)) next.set(from, new Set());
    next.get(from)!.add(to);
  }
  // Tarjan's strongly connected components, iterative so a long chain cannot overflow the stack.
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const onStack = new Set<string>();
  const stack: string[] = [];
  const sets: string[][] = [];
  let counter = 0;
  for (const root of [...next.keys()].sort()) {
    if (index.has(root)) continue;
    const work: { node: string; edges: string[]; at: number }[] = [];
    const enter = (node: string) => {
      index.set(node, counter);
      low.set(node, counter++);
      stack.push(node);
      onStack.add(node);
      work.push({ node, edges: [...(next.get(node) ?? [])].sort(), at: 0 });
    };
    enter(root);
    while (work.length) {
      const top = work[work.length - 1];
      if (top.at < top.edges.length) {
        const to = top.edges[top.at++];
        if (!index.has(to)) enter(to);
        else if (onStack.has(to)) low.set(top.node, Math.min(low.get(top.node)!, index.get(to)!));
        continue;
      }
      work.pop();
      if (work.length) {
        const parent = work[work.length - 1].node;
        low.set(parent, Math.min(low.get(parent)!, low.get(top.node)!));
      }
      if (low.get(top.node) === index.get(top.node)) {
        const set: string[] = [];
        let member: string;
        do {
          member = stack.pop()!;
          onStack.delete(member);
          set.push(member);
        } while (member !== top.node);
        // A component that renders itself (a tree of nested values) is recursion, not a circle.
        if (set.length > 1) sets.push(set.sort());
      }
    }
  }
  return sets
    .map((set) => {
      const members = new Set(set);
      const trip = shortestTrip(set[0], members, next);
      const others = set.filter((f) => !trip.includes(f));
      const rest = others.length ? `; also on it: ${others.map((f) => `ui/${f}`).join(', ')}` : '';
      return `circle of ${set.length} files: ${trip.map((f) => `ui/${f}`).join(' -> ')}${rest}`;
    })
    .sort();
}

function shortestTrip(start: string, members: Set<string>, next: Map<string, Set<string>>): string[] {
  const cameFrom = new Map<string, string>();
  const queue = [start];
  for (let i = 0; i < queue.length; i++) {
    const node = queue[i];
    for (const to of [...(next.get(node) ?? [])].sort()) {
      if (!members.has(to)) continue;
      if (to === start) {
        const trip = [start];
        for (let at: string | undefined = node; at !== start && at; at = cameFrom.get(at)) trip.splice(1, 0, at);
        return [...trip, start];
      }
      if (!cameFrom.has(to)) {
        cameFrom.set(to, node);
        queue.push(to);
      }
    }
  }
  return [start];
}

describe('UI layering', () => {
  const { imports, unresolved } = readImports();
  const breaks = floorBreaks(imports);
  const rounds = circles(imports);
  console.log(`UI layering: ${breaks.length} upward or sideways imports, ${rounds.length} circles`);

  test('every floor names a folder or file of ui/', () => {
    const missing = FLOORS.flatMap((f) => f.folders).filter((folder) => !existsSync(join(UI, folder)));
    expect(missing).toEqual([]);
  });

  test('every relative import names a file', () => {
    expect(unresolved).toEqual([]);
  });

  test('no file imports a floor above its own or a folder beside it', () => {
    expect(breaks).toEqual([]);
  });

  test('no files import each other in a circle', () => {
    expect(rounds).toEqual([]);
  });
});
