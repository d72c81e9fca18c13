// What a drop holds, where its images go in the text, and what the status line says after it.

import { frontmatterBlock } from '../text/frontmatter-patch';

const ENTRY = /\.(?:md|mdx|markdown)$/i;
const IMAGE = /\.(?:png|jpe?g|gif|webp|avif|svg)$/i;

export type DroppedFiles = { entries: string[]; images: string[]; others: string[] };

/// The dropped paths sorted into entries, images and others by extension, each in drop order.
export function sortDropped(paths: readonly string[]): DroppedFiles {
  const out: DroppedFiles = { entries: [], images: [], others: [] };
  for (const p of paths) (ENTRY.test(p) ? out.entries : IMAGE.test(p) ? out.images : out.others).push(p);
  return out;
}

/// "Image added" or "<n> images added", with how many were shrunk to `maxWidth`.
export function addedStatus(added: number, shrunk: number, maxWidth: number): string {
  const head = added === 1 ? 'Image added' : `${added} images added`;
  if (shrunk === 0) return head;
  const note = added === 1 ? 'shrunk' : shrunk === added ? 'all shrunk' : `${shrunk} shrunk`;
  return `${head}, ${note} to ${maxWidth} pixels wide`;
}

/// Where dropped images go in `text` for a drop at `pos`: the position itself, or, inside a
/// leading front-matter block, the start of the line after the block with a blank line after
/// the images (a line break before and after when the block ends the text).
export function dropInsertion(text: string, pos: number, images: string): { at: number; insert: string } {
  const block = frontmatterBlock(text);
  if (!block) return { at: pos, insert: images };
  const closer = block.after.indexOf('\n');
  // The end of the closing line; a drop there is still on the block.
  const end = block.before.length + block.yaml.length + (closer < 0 ? block.after.length : closer);
  if (pos > end) return { at: pos, insert: images };
  if (closer < 0) return { at: end, insert: `\n${images}\n` };
  return { at: end + 1, insert: `${images}\n\n` };
}
