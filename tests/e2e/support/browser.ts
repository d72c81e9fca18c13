// Debian's Chromium driven by playwright-core: headless, a fresh profile, no network beyond
// loopback. Never a downloaded browser.
import { chromium, type BrowserContext, type Page, type Request } from 'playwright-core';
import { tempDir } from './host';

export const chromiumPath = process.env.WEXA_CHROMIUM ?? '/usr/bin/chromium';

const flags = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/// The viewport of every page the launched browser opens (Playwright's default).
const newPageViewport = { width: 1280, height: 720 };

/// The page events a test may listen to.
const testEvents = [
  'console', 'dialog', 'download', 'filechooser', 'frameattached', 'framedetached', 'framenavigated', 'load',
  'domcontentloaded', 'pageerror', 'popup', 'request', 'requestfailed', 'requestfinished', 'response', 'websocket', 'worker',
];

export type Browser = {
  context: BrowserContext;
  /// The profile folder, which the browser's command line names (the memory bench finds its
  /// processes by it).
  profile: string;
  newPage: () => Promise<Page>;
  close: () => Promise<void>;
};

// A test's pages live for seconds: V8's optimising compiler, working beside them on the two
// cores a suite may get, costs more time than its code gives back there. Benchmarks keep it, to
// time the code as the app runs it.
const testPageFlags = ['--js-flags=--no-opt'];

export type BrowserOptions = {
  /// For a test suite's pages (see testPageFlags).
  testPages?: boolean;
};

/// One browser with a profile folder of its own, removed on close.
export async function launchBrowser(options: BrowserOptions = {}): Promise<Browser> {
  const profile = await tempDir('wexa-chromium-');
  const context = await chromium.launchPersistentContext(profile.path, {
    executablePath: chromiumPath,
    headless: true,
    viewport: newPageViewport,
    args: [...flags, ...(options.testPages ? testPageFlags : [])],
  });
  return {
    context,
    profile: profile.path,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      await profile.remove();
    },
  };
}

export type LoggedCall = { cmd: string; args: unknown };

/// Every command the page sent to the host, in sending order, read from its requests.
export function callLog(page: Page): LoggedCall[] {
  const log: LoggedCall[] = [];
  page.on('request', (req: Request) => {
    if (req.method() !== 'POST' || !req.url().endsWith('/ipc')) return;
    try {
      const body = JSON.parse(req.postData() ?? '{}') as { cmd: string; args: unknown };
      log.push({ cmd: body.cmd, args: body.args });
    } catch {
      /* not a call */
    }
  });
  return log;
}

/// Opens a harness page (ui/harness/<name>.html) and waits until its bridge is exposed.
export async function openHarness(page: Page, baseUrl: string, name = 'bridge'): Promise<void> {
  await page.goto(`${baseUrl}harness/${name}.html`);
  await page.waitForFunction(() => document.documentElement.dataset.harness === 'ready');
}

/// Loads a harness page again in a page that a test has used, as a new page of the same browser
/// would load it: a new document (so every module starts anew), with the listeners, routes,
/// viewport, emulated media and mouse of a new page. A new page costs a renderer process, and
/// the compiled code of the bundle with it; this one keeps both. `listen` adds the listeners
/// every page gets again. The browser's own state (storage, permissions, clipboard) is shared
/// by all its pages either way.
export async function reopenHarness(page: Page, baseUrl: string, name: string, listen: (page: Page) => void): Promise<void> {
  // Playwright keeps listeners of its own for close and crash.
  for (const event of testEvents) page.removeAllListeners(event);
  listen(page);
  await page.unrouteAll({ behavior: 'ignoreErrors' });
  await page.setViewportSize(newPageViewport);
  await page.emulateMedia({ media: null, colorScheme: 'light', reducedMotion: 'no-preference', forcedColors: 'none', contrast: 'no-preference' });
  // A new page's mouse rests at the corner with no button down; the new document would
  // otherwise start hovered where the last test left it.
  await page.mouse.up();
  await page.mouse.move(0, 0);
  await openHarness(page, baseUrl, name);
}

