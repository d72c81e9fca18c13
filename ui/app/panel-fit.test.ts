import { describe, expect, it } from 'vitest';
import { fitPanels, type Panels } from './panel-fit';

const both: Panels = { sidebarOpen: true, sidebarWidth: 248, rightOpen: true, rightWidth: 320, rightLast: false };

describe('the side panels in a narrow window', () => {
  it.each([
    ['a wide window keeps both as set', 1600, both, { sidebar: 248, right: 320, fold: null }],
    ['the wider panel narrows first', 1000, both, { sidebar: 248, right: 272, fold: null }],
    ['both narrow to their least widths', 900, both, { sidebar: 180, right: 240, fold: null }],
    ['at 800 the panel opened earlier folds', 800, both, { sidebar: 180, right: 240, fold: 'right' }],
    ['the sidebar folds when the right panel came later', 800, { ...both, rightLast: true }, { sidebar: 180, right: 240, fold: 'sidebar' }],
    ['the sidebar alone narrows in half a laptop screen', 683, { ...both, rightOpen: false }, { sidebar: 203, right: 0, fold: null }],
    ['the sidebar alone folds to its rail below that', 640, { ...both, rightOpen: false }, { sidebar: 180, right: 0, fold: 'sidebar' }],
    ['the right panel beside the rail folds last', 700, { ...both, sidebarOpen: false }, { sidebar: 44, right: 240, fold: 'right' }],
  ])('%s', (_, width, panels, want) => {
    expect(fitPanels(width, panels)).toEqual(want);
  });
});
