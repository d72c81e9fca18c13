// Where the boot's time goes, for the record behind the boot figures: three loads of the app
// page with Chromium's sampling profiler on, each printing the navigation and paint timings, the
// resource timings of every asset, the command calls as they leave and answer, and the
// profile's self time by script and by function. Run it with
//   WEXA_BOOT_FILE=trace.run.ts npx vitest run --config bench/ui-boot/vitest.config.ts
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';
let browser: Browser; let host: Host;
beforeAll(async () => { browser = await launchBrowser(); host = await startHost({ vault: false }); });
afterAll(async () => { await host?.stop(); await browser?.close(); });
it('traces', async () => {
  for (let round = 0; round < 3; round++) {
    const page = await browser.newPage();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
    const calls: string[] = [];
    const t0 = Date.now();
    page.on('request', (r) => { if (r.url().endsWith('/ipc')) calls.push(`${Date.now() - t0} ${JSON.parse(r.postData() ?? '{}').cmd}`); });
    page.on('requestfinished', (r) => { if (r.url().endsWith('/ipc')) calls.push(`${Date.now() - t0} done ${JSON.parse(r.postData() ?? '{}').cmd}`); });
    await page.goto(host.url);
    await page.waitForSelector('.wx-home');
    const { profile } = await cdp.send('Profiler.stop');
    const res = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => { const r = e as PerformanceResourceTiming; return `${r.name.split('/').pop()} start ${r.startTime.toFixed(0)} resp ${r.responseEnd.toFixed(0)} size ${r.transferSize}`; }).join('\n'));
    const nav = await page.evaluate(() => JSON.stringify(performance.getEntriesByType('navigation')[0]));
    const paints = await page.evaluate(() => JSON.stringify(performance.getEntriesByType('paint')));
    // self time by function + url
    const self = new Map<number, number>();
    const dt = profile.timeDeltas ?? [];
    (profile.samples ?? []).forEach((id, i) => self.set(id, (self.get(id) ?? 0) + (dt[i] ?? 0)));
    const byKey = new Map<string, number>(); const byUrl = new Map<string, number>();
    for (const n of profile.nodes) { const t = (self.get(n.id) ?? 0) / 1000; const k = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber}`; byKey.set(k, (byKey.get(k) ?? 0) + t); const u = n.callFrame.url.split('/').pop() || n.callFrame.functionName; byUrl.set(u, (byUrl.get(u) ?? 0) + t); }
    const top = [...byKey].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(1)} ${k}`).join('\n');
    const urls = [...byUrl].sort((a, b) => b[1] - a[1]).slice(0, 10).map(([k, v]) => `${v.toFixed(1)} ${k}`).join('\n');
    console.log(`ROUND ${round}\nNAV ${nav}\nPAINT ${paints}\nRES\n${res}\nCALLS\n${calls.join('\n')}\nURLS\n${urls}\nTOP\n${top}`);
    await page.close();
  }
});
