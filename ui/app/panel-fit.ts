// A narrow window keeps a readable text column: the side panels narrow toward their least widths
// first, then the one opened earlier folds, and the window's own width decides, never a setting.

/// The text column's least width, the side panels' least widths, and the sidebar's folded rail.
export const TEXT_MIN = 480;
export const SIDEBAR_MIN = 180;
export const RIGHT_MIN = 240;
export const RAIL = 44;

export type Panels = {
  sidebarOpen: boolean;
  sidebarWidth: number;
  rightOpen: boolean;
  rightWidth: number;
  /// The right panel was opened after the sidebar: the sidebar folds first.
  rightLast: boolean;
};

/// The panels' widths in a window `width` pixels wide, and the panel to fold when even their
/// least widths leave the text column too narrow.
export function fitPanels(width: number, p: Panels): { sidebar: number; right: number; fold: 'sidebar' | 'right' | null } {
  const room = width - TEXT_MIN;
  let sidebar = p.sidebarOpen ? p.sidebarWidth : RAIL;
  let right = p.rightOpen ? p.rightWidth : 0;
  let over = sidebar + right - room;
  if (over <= 0) return { sidebar, right, fold: null };
  // The wider panel gives way first, down to its least width.
  const least = { sidebar: p.sidebarOpen ? SIDEBAR_MIN : RAIL, right: p.rightOpen ? RIGHT_MIN : 0 };
  for (const side of right - least.right > sidebar - least.sidebar ? (['right', 'sidebar'] as const) : (['sidebar', 'right'] as const)) {
    const cut = Math.min(over, (side === 'right' ? right : sidebar) - least[side]);
    if (side === 'right') right -= cut;
    else sidebar -= cut;
    over -= cut;
  }
  if (over <= 0) return { sidebar, right, fold: null };
  if (p.sidebarOpen && p.rightOpen) return { sidebar, right, fold: p.rightLast ? 'sidebar' : 'right' };
  return { sidebar, right, fold: p.rightOpen ? 'right' : p.sidebarOpen ? 'sidebar' : null };
}
