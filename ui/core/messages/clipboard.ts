import { relativeTo } from '../paths';

/// Writes a text to the system clipboard; answers whether the clipboard took it, so a caller
/// never says "Copied" after a refusal.
export async function copyText(text: string): Promise<boolean> {
  try {
    if (typeof navigator === 'undefined' || !navigator.clipboard) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/// Copies a path relative to the content root ("blog/post.md"); a path outside it is copied whole.
export function copyRelativePath(path: string, contentRoot: string | null | undefined): Promise<boolean> {
  const rel = contentRoot ? relativeTo(path, contentRoot) : null;
  return copyText(rel === null || rel === '' ? path : rel);
}

/// Copies the full path as the system writes it.
export function copyFullPath(path: string): Promise<boolean> {
  return copyText(path);
}
