// The quote markers, list markers and white space that open a line, and the indent that a later
// line of the same block needs to stay inside those containers.

const CONTAINER_PREFIX = /^(?:[ \t]*(?:>[ \t]?|(?:[-*+]|\d{1,9}[.)])(?:[ \t]+|$)))*[ \t]*/;

/// The leading container markers and white space of a line's text.
export function containerPrefix(lineText: string): string {
  return CONTAINER_PREFIX.exec(lineText)![0];
}

/// The prefix a later line of a block opened after `prefix` takes: quote markers stay, a list
/// marker becomes as many spaces (the item's content starts there).
export function continuationPrefix(prefix: string): string {
  return prefix.replace(/[^\s>]/g, ' ');
}
