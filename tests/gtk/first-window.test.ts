// With no saved window state the window takes its configured size only where the screen has
// room for it; on a smaller screen it fits the work area, centred.
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktop, startXServer, type Desktop } from './support/desktop';

let app: Desktop | null = null;
let server: { stop: () => Promise<void> } | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
  await server?.stop();
  server = null;
});

describe('the first window', () => {
  it.each([
    // Xvfb runs no window manager: the work area is the whole screen.
    [1280, 800, { x: 0, y: 0, width: 1280, height: 800 }],
    [1920, 1080, { x: 280, y: 110, width: 1360, height: 860 }],
  ])('on a %i × %i screen', async (sw, sh, want) => {
    const x = await startXServer(sw, sh);
    server = x;
    app = await startDesktop({ startPage: 'harness/bridge.html', display: x.display });
    await app.js(`await wexa.invoke('reveal_window')`);
    const shown = await app.window();
    expect(shown).toMatchObject({ visible: true, ...want });
    expect(shown.x + shown.width).toBeLessThanOrEqual(sw);
    expect(shown.y + shown.height).toBeLessThanOrEqual(sh);
  });
});
