// What the About tab shows of the program: its web pages, and the update state that the updater
// fills in (until an updater reports, the tab says only when checks happen).

export const PRODUCT_PAGES = {
  download: 'https://wexa.app/download',
  docs: 'https://wexa.app/docs',
  changelog: 'https://wexa.app/changelog',
} as const;

export type UpdateState = {
  /// The newer version known, or null.
  available: string | null;
  /// Whether this install can put the newer version in place itself.
  canInstall: boolean;
  /// The last check found nothing newer.
  latest: boolean;
  checking: boolean;
  installing: boolean;
};

export const updateState: UpdateState = $state({ available: null, canInstall: false, latest: false, checking: false, installing: false });

/// The updater's manual check, once an updater is installed.
export const updateHooks: { check?: () => void | Promise<void> } = {};

/// The About tab's update line.
export function updateLine(u: UpdateState): string {
  if (u.available !== null)
    return u.canInstall ? `Wexa ${u.available} is available.` : `Wexa ${u.available} is available. This install updates from the download page.`;
  if (u.latest) return 'This is the latest version.';
  return 'Wexa checks for updates when it starts, at most once a day.';
}
