// A long note of the kind people write, for tests that need one of a given size: sections of
// headings, paragraphs with emphasis, links and code, lists and a fence.

/// A note of about `bytes` bytes (never less), its sections headed "Section 1", "Section 2", ….
export function markedNote(bytes: number): string {
  const parts = ['---\ntitle: A long note\n---\n\n'];
  let size = parts[0].length;
  for (let i = 1; size < bytes; i++) {
    const section =
      `## Section ${i}\n\n` +
      `The **water** should sit at about ninety degrees, and the grounds should be *even*; see [the guide](guide-${i}.md) ` +
      `and [[brew-${i}]] for more, or run \`brew --ratio 16\` to check the sums.\n\n` +
      `- A first point about the grind, #coffee\n- A second point about the bloom\n  - and a nested one\n\n` +
      '```js\n' + `const ratio${i} = 16;\n` + '```\n\n' +
      `> A quote from the roaster of batch ${i}.\n\n`;
    parts.push(section);
    size += section.length;
  }
  return parts.join('');
}
