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

export type Browser = {
  context: BrowserContext;
  /// The profile folder, which the browser's command line names (the memory bench finds its
  /// processes by it).
  profile: string;
  newPage: () => Promise<Page>;
  close: () => Promise<void>;
};

/// One browser with a profile folder of its own, removed on close.
export async function launchBrowser(): Promise<Browser> {
  const profile = await tempDir('wexa-chromium-');
  const context = await chromium.launchPersistentContext(profile.path, {
    executablePath: chromiumPath,
    headless: true,
    args: flags,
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
