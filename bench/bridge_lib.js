// Shared by the bridge benchmarks: where the programs are, and starting them.
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

export const root = resolve(import.meta.dirname, '..');
export const hosts = join(root, process.env.WEXA_BUILD_DIR ?? 'build/release', 'src/hosts');

export function scratch() {
  const dir = mkdtempSync(join(tmpdir(), 'wexa-bench-'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/// Without a display, runs the benchmark `file` again under a virtual X server of its own and
/// exits with its status.
export function underXvfb(file) {
  if (process.env.DISPLAY || process.env.WEXA_BENCH_XVFB) return;
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24 -nolisten tcp', process.execPath, file], {
    stdio: 'inherit',
    env: { ...process.env, WEXA_BENCH_XVFB: '1' },
  });
  process.exit(r.status ?? 1);
}

/// The environment of a desktop program run in `dir`: its home, XDG folders and shader cache
/// there, so runs neither read nor leave anything in the user's own.
export function desktopEnv(dir) {
  const e = { ...process.env, HOME: dir, NO_AT_BRIDGE: '1' };
  for (const [k, sub] of [['XDG_CONFIG_HOME', 'config'], ['XDG_DATA_HOME', 'data'], ['XDG_CACHE_HOME', 'cache'], ['MESA_SHADER_CACHE_DIR', 'mesa']]) {
    e[k] = join(dir, sub);
    mkdirSync(e[k], { recursive: true });
  }
  return e;
}

// The steps of a page's start, as epoch milliseconds (null where the page has none): the request
// of the page (its time origin), the end of its load event, its first contentful paint, the
// app's first render pass, the moment its hidden window was shown and the mount of the app's own
// screen, which follows the first frame (the app marks these).
export const pageSteps = `(() => {
  const at = (t) => (t ? performance.timeOrigin + t : null);
  const nav = performance.getEntriesByType('navigation')[0];
  const mark = (name) => at(performance.getEntriesByName(name)[0]?.startTime);
  return { origin: performance.timeOrigin, loaded: at(nav?.loadEventEnd), fcp: mark('first-contentful-paint'),
           rendered: mark('wexa-first-render'), revealed: mark('wexa-shown'), app: mark('wexa-app') };
})()`;

/// The desktop peer's page, written into `dir`: the built UI's style sheets and a shell of the
/// app's first screen. At its first painted frame it names its steps in its title, as epoch
/// milliseconds, which the peer program (bench/peers/static_page_window) prints: the same steps
/// the app's page is read for. Null when the UI is not built.
export function staticPage(dir) {
  const dist = join(root, 'ui/dist');
  if (!existsSync(join(dist, 'index.html'))) return null;
  const index = readFileSync(join(dist, 'index.html'), 'utf8');
  const sheets = [...index.matchAll(/href="\.?\/?(assets\/[^"]+\.css)"/g)].map((m) => m[1]);
  const links = sheets.map((s) => {
    copyFileSync(join(dist, s), join(dir, basename(s)));
    return `<link rel="stylesheet" href="${basename(s)}">`;
  });
  const file = join(dir, 'static.html');
  writeFileSync(
    file,
    `<!doctype html><html><head><meta charset="utf-8">${links.join('')}</head>
     <body><div id="app"><header>Wexa</header><main><p>A static page with the same style sheets.</p></main></div>
     <script>
       const wait = () => document.visibilityState === 'visible'
         ? requestAnimationFrame(() => {
             const frame = performance.timeOrigin + performance.now();
             const named = () => { document.title = JSON.stringify({ ...${pageSteps}, frame }); };
             if (document.readyState === 'complete') setTimeout(named); else addEventListener('load', () => setTimeout(named));
           })
         : setTimeout(wait, 2);
       wait();
     </script></body></html>`,
  );
  return file;
}

/// A config folder whose first run is done, so the app starts as it does every later day and
/// not on the first-run dialog. Answers the folder.
export function onboardedConfig(dir) {
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  writeFileSync(join(dir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true } }), { mode: 0o600 });
  return dir;
}

/// A child that answers JSON lines by id: wexa-headless --stdio, or the desktop test build.
export function lineHost(program, args, env = process.env) {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'ignore'], env });
  const pending = new Map();
  const events = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    const msg = JSON.parse(line);
    if (msg.id === undefined) return events.push(msg);
    const p = pending.get(msg.id);
    pending.delete(msg.id);
    if (msg.err !== undefined) p?.reject(new Error(msg.err));
    else p?.resolve(msg.ok);
  });
  let next = 1;
  return {
    child,
    events,
    send(msg) {
      const id = next++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        child.stdin.write(JSON.stringify({ id, ...msg }) + '\n');
      });
    },
    stop() {
      child.kill('SIGTERM');
      return new Promise((r) => child.once('exit', r));
    },
  };
}

export const fmt = (n, digits = 0) => n.toLocaleString('en-US', { maximumFractionDigits: digits, minimumFractionDigits: digits });
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const kb = (text, field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0) * 1024;

/// The process `pid` and every process below it: its name and its memory.
export function processTree(pid) {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      procs.set(Number(name), { comm, ppid });
    } catch {
      // The process ended while being read.
    }
  }
  const below = (p) => {
    for (let at = p; at !== undefined && at > 1; at = procs.get(at)?.ppid) if (at === pid) return true;
    return false;
  };
  const out = [];
  for (const [p, { comm }] of procs) {
    if (!below(p)) continue;
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      out.push({ comm, rss: kb(rollup, 'Rss'), pss: kb(rollup, 'Pss'), priv: kb(rollup, 'Private_Clean') + kb(rollup, 'Private_Dirty') });
    } catch {
      // Gone, or a kernel thread.
    }
  }
  return out;
}
