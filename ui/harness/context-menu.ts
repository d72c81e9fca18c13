// Test page for the one context menu: tests open it with entries of their own (separators where
// no real menu puts them) and read which items ran.

import { mount } from 'svelte';
import ContextMenu from '../core/ContextMenu.svelte';
import { contextMenu, openMenuAt, separator, type MenuEntry } from '../core/context-menu.svelte';

/// An entry as a test writes it: '-' for a separator, else a label and its flags.
type Spec = '-' | { label: string; disabled?: boolean; keepOpen?: boolean };

type Harness = { open: (x: number, y: number, specs: Spec[]) => void; isOpen: () => boolean; ran: string[] };

const ran: string[] = [];
const entry = (s: Spec): MenuEntry => (s === '-' ? separator : { ...s, run: () => void ran.push(s.label) });

const harness: Harness = {
  open: (x, y, specs) => openMenuAt(x, y, specs.map(entry)),
  isOpen: () => contextMenu.open,
  ran,
};
(window as unknown as { wexaHarness: Harness }).wexaHarness = harness;
mount(ContextMenu, { target: document.getElementById('app')! });
document.documentElement.dataset.harness = 'ready';
