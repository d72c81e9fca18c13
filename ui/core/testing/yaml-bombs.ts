// YAML whose aliases would expand past any sane size: nine levels of nine aliases would be 387
// million values. Readers of front matter must answer it with a sentence, not hang or throw.
export function laughs(): string {
  let text = 'a: &a [x, x, x, x, x, x, x, x, x]\n';
  for (let c = 1; c < 9; c++) {
    const prev = String.fromCharCode(96 + c);
    const name = String.fromCharCode(97 + c);
    text += `${name}: &${name} [${Array(9).fill(`*${prev}`).join(', ')}]\n`;
  }
  return text;
}
