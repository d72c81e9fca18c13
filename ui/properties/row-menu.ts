// The options menu of a field row: its type, its icon and removing it.

import { openIconPicker } from '../core/icons/icon-picker';
import { fieldIconFor, setFieldIcon } from '../core/messages/field-icons';
import { openMenuAt, separator, type MenuEntry } from '../core/context-menu.svelte';
import type { PanelRow, PropertiesPanel } from './panel-state.svelte';
import { PROPERTY_TYPES, fixedTypeOf, naturalTypeOf, typeLabel } from '../project/property-types';

/// Opens the icon picker for a key from its row's icon; the pick is stored under `fieldIcons`
/// and `redraw` draws the row's icon again.
export function openIconMenu(anchor: Element, key: string, redraw: () => void) {
  openIconPicker({
    anchor,
    current: fieldIconFor(key),
    onPick: (name) => {
      setFieldIcon(key, name ?? '');
      redraw();
    },
  });
}

function openTypeMenu(panel: PropertiesPanel, row: PanelRow, x: number, y: number) {
  const assigned = panel.shownType(row).assigned;
  const entries: MenuEntry[] = [
    {
      label: assigned === null ? `Automatic (${typeLabel(naturalTypeOf(row.value))})` : 'Automatic',
      checked: assigned === null,
      run: () => panel.chooseType(row.id, null),
    },
    separator,
    ...PROPERTY_TYPES.map((t) => ({ label: t.label, checked: assigned === t.id, run: () => panel.chooseType(row.id, t.id) })),
  ];
  openMenuAt(x, y, entries, 'wx-fm-type');
}

/// The row menu at a point: "Field type" (a second menu of the types), the icon, "Remove".
export function openRowMenu(panel: PropertiesPanel, row: PanelRow, anchor: Element, x: number, y: number, redraw: () => void) {
  const entries: MenuEntry[] = [
    { label: 'Field type', disabled: fixedTypeOf(row.key) !== null || row.key.trim() === '', keepOpen: true, run: () => openTypeMenu(panel, row, x, y) },
    { label: fieldIconFor(row.key) ? 'Change icon' : 'Set icon', disabled: row.key.trim() === '', run: () => openIconMenu(anchor, row.key, redraw) },
    separator,
    { label: 'Remove', danger: true, run: () => panel.removeRow(row.id) },
  ];
  openMenuAt(x, y, entries, 'wx-fm-row');
}
