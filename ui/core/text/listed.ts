// Names listed in a sentence: "a", "a and b", "a, b and c".

/// `items` joined with commas and a last "and".
export function listed(items: readonly (string | number)[]): string {
  if (items.length <= 1) return items.map(String).join('');
  return `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}
