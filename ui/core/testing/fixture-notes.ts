// The Markdown and MDX files of the test fixtures (the sites' notes and the READMEs and docs of
// their packages), for the tests that compare a faster path's answers with the plain one's over
// real Markdown.

import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const fixtures = resolve(import.meta.dirname, '../../../tests/fixtures');

export function fixtureNotes(): { path: string; text: string }[] {
  const out: { path: string; text: string }[] = [];
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.(md|mdx|markdown)$/i.test(entry.name)) out.push({ path: path.slice(fixtures.length + 1), text: readFileSync(path, 'utf8') });
    }
  };
  walk(fixtures);
  return out.sort((a, b) => a.path.localeCompare(b.path));
}
