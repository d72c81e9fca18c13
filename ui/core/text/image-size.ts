/// The size suffix of an image label: "|300" or "|300x200".
export type ImageSize = { width: number; height: number | null };

const sizePattern = /^(\d{1,5})(?:x(\d{1,5}))?$/;

function readSize(text: string): ImageSize | null {
  const m = sizePattern.exec(text);
  if (!m) return null;
  return { width: Number(m[1]), height: m[2] === undefined ? null : Number(m[2]) };
}

/// Splits an image label into its text and its size suffix. A label that is only a size ("300")
/// is a size with an empty text, not alt text.
export function parseImageSize(label: string): { text: string; size: ImageSize | null } {
  const whole = readSize(label.trim());
  if (whole) return { text: '', size: whole };
  const bar = label.lastIndexOf('|');
  if (bar < 0) return { text: label.trim(), size: null };
  const size = readSize(label.slice(bar + 1).trim());
  if (!size) return { text: label.trim(), size: null };
  return { text: label.slice(0, bar).trim(), size };
}

/// The suffix text of a size: "" for none, "|300", or "|300x200".
export function formatImageSize(size: ImageSize | null | undefined): string {
  if (!size) return '';
  return size.height == null ? `|${size.width}` : `|${size.width}x${size.height}`;
}
