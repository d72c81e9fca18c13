// Which desktop the web view runs on. Wexa ships for Linux; the other answers exist so that text
// and key rules written for every platform read the same everywhere.

function platformText(): { platform: string; agent: string } {
  if (typeof navigator === 'undefined') return { platform: '', agent: '' };
  return { platform: navigator.platform ?? '', agent: navigator.userAgent ?? '' };
}

function detect() {
  const { platform, agent } = platformText();
  const mac = platform.includes('Mac') || agent.includes('Macintosh') || agent.includes('Mac OS X');
  const linux =
    !mac &&
    !agent.includes('Android') &&
    !agent.includes('CrOS') &&
    (platform.includes('Linux') || platform.includes('X11') || agent.includes('Linux') || agent.includes('X11'));
  return { mac, linux };
}

const found = detect();

export const isMac: boolean = found.mac;
export const isLinux: boolean = found.linux;
export const isWindows: boolean = !found.mac && !found.linux;

/// True when the platform's command modifier is held: Meta on a Mac, Ctrl on Linux, either on Windows.
export function primaryModifier(e: { ctrlKey: boolean; metaKey: boolean }): boolean {
  if (isMac) return e.metaKey;
  if (isLinux) return e.ctrlKey;
  return e.ctrlKey || e.metaKey;
}
