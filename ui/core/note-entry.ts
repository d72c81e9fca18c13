/// One note of the notes index.
export type NoteEntry = {
  path: string;
  relPath: string;
  name: string;
  frontmatter: Record<string, unknown> | null;
  folder?: string;
  modifiedMs?: number;
};
