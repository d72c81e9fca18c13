// Whether a note's front matter reads as the site reads it: one YAML mapping, no key twice.

import { isMap, parseDocument } from 'yaml';
import { splitNoteFrontmatter } from './frontmatter-split';
import { yamlDocumentProblem } from './yaml-read';

/// Why the front matter of `note` would not read: null when the note has none, or it is empty or
/// one mapping without a repeated key; else the reason, an empty text when there is none to tell.
export function frontmatterProblem(note: string): string | null {
  const { frontmatter } = splitNoteFrontmatter(note);
  if (frontmatter === null) return null;
  const yaml = frontmatter.join('\n');
  const doc = parseDocument(yaml);
  const problem = yamlDocumentProblem(doc, yaml);
  if (problem !== null) return problem;
  const contents = doc.contents;
  return contents === null || isMap(contents) ? null : 'it is not a list of keys with their values';
}
