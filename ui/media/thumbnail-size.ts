// The size of a cover thumbnail: small pictures are never re-encoded, only those the box shows
// at less than half their size along the governing side.

export type ThumbnailFit = 'cover' | 'contain';

/// The thumbnail's size for a picture in a box (both in device pixels), or null when the full
/// picture is to be shown.
export function thumbnailSize(
  width: number,
  height: number,
  boxWidth: number,
  boxHeight: number,
  fit: ThumbnailFit,
): { width: number; height: number } | null {
  if (!(width > 0) || !(height > 0)) return null;
  const sx = boxWidth / width;
  const sy = boxHeight / height;
  const scale = fit === 'contain' ? Math.min(sx, sy) : Math.max(sx, sy);
  if (!(scale < 0.5)) return null;
  const w = Math.max(1, Math.round(width * scale));
  return { width: w, height: Math.max(1, Math.round((height * w) / width)) };
}
