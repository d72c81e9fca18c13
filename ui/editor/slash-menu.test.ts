// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { fuzzyScore } from '../core/fuzzy';
import { registerCommands } from '../core/commands/registry.svelte';
import { componentCatalogue } from './components';
import { slashEntries } from './slash-menu';

const catalogue = componentCatalogue([{ name: 'Hero', importPath: '~/Hero.astro', props: [] }], 'starlight');
const source = () => ({ getComponents: () => catalogue });
const run = () => {};

beforeEach(() => {
  localStorage.clear();
  registerCommands([
    { id: 'toggle-theme', name: 'Toggle theme', run },
    { id: 'show-help', name: 'Show help', run },
    { id: 'new-note', name: 'New note', run },
    { id: 'hidden', name: 'Hidden helper', palette: false, run },
  ]);
});

const view = (query: string, src: typeof source | null) => slashEntries(query, src).map((e) => `${e.kind} ${e.label}`);

describe('slash entries', () => {
  it('lists only commands in a Markdown note', () => {
    expect(view('he', null)).toEqual(['command Toggle theme', 'command Show help']);
  });

  it('lists components, blocks and commands in an MDX note', () => {
    expect(view('he', source)).toEqual([
      'component Hero',
      'block Heading 1',
      'block Heading 2',
      'block Heading 3',
      'command Toggle theme',
      'command Show help',
    ]);
    // Names starting with the query come before names holding it.
    expect(view('card', source)).toEqual(['component Card', 'component CardGrid', 'component LinkCard']);
    expect(view('', source).filter((e) => e.startsWith('block'))).toHaveLength(10);
  });

  it('lists only commands for two words, spaces ignored', () => {
    expect(view('to th', source)).toEqual(['command Toggle theme']);
  });
});

describe('fuzzyScore', () => {
  it('answers nothing for letters out of order; the shorter of two start matches wins', () => {
    expect(fuzzyScore('eh', 'help')).toBeNull();
    expect(fuzzyScore('he', 'help')!).toBeGreaterThan(fuzzyScore('he', 'helpers')!);
  });
});
