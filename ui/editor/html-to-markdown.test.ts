// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { htmlToMarkdown } from './html-to-markdown';

describe('htmlToMarkdown', () => {
  it.each([
    ['plain paragraphs and spans stay plain text', '<p>one <span style="color:red">two</span></p>', null],
    [
      'a normal-weight wrapper is not bold, a bold run inside is',
      '<b style="font-weight:normal" id="docs-internal"><p>Hello <span style="font-weight:700">bold</span> there</p></b>',
      'Hello **bold** there',
    ],
    ['a wholly bold heading drops the marks', '<h2><strong>Title</strong></h2>', '## Title'],
    ['marks in text are escaped, code is not', '<p>a*b_c [d] `e` <code>x*y</code></p>', 'a\\*b\\_c \\[d\\] \\`e\\` `x*y`'],
    [
      'a code block with three backticks is fenced with tildes and keeps its language',
      '<pre><code class="language-js">a ```\nb\n</code></pre>',
      '~~~js\na ```\nb\n~~~',
    ],
    ['an ordered list starting at 3', '<ol start="3"><li>a</li><li>b</li></ol>', '3. a\n4. b'],
    [
      'a nested list and a second paragraph in an item',
      '<ul><li><p>one</p><p>more</p><ul><li>inner</li></ul></li><li>two</li></ul>',
      '- one\n  more\n  - inner\n- two',
    ],
    [
      'a ragged table is padded and "|" escaped',
      '<table><tr><th>a</th><th>b|c</th></tr><tr><td>1</td></tr></table>',
      '| a | b\\|c |\n| --- | --- |\n| 1 |  |',
    ],
    ['a blockquote', '<blockquote><p>a</p><p>b</p></blockquote>', '> a\n>\n> b'],
    ['emphasis keeps spaces outside the marks', '<p>x<em> y </em>z<s>gone</s></p>', 'x *y* z~~gone~~'],
    ['a rule and a line break, written as a hard one', '<p>a<br>b</p><hr>', 'a\\\nb\n\n---'],
    ['line breaks at the ends of a paragraph and two in a row', '<p><br><b>a</b><br><br>b<br></p>', '**a**\n\nb'],
    ['a line break after an image', '<p><img src="v60.jpg" alt="A V60"><br>The V60</p>', '![A V60](v60.jpg)\\\nThe V60'],
    ['a line break in a list item', '<ul><li>a<br>b</li></ul>', '- a\\\n  b'],
    [
      'a figure caption on a line of its own',
      '<figure><img src="v60.jpg" alt="A V60"><figcaption>The V60</figcaption></figure><p>Next</p>',
      '![A V60](v60.jpg)\n\nThe V60\n\nNext',
    ],
  ])('%s', (_name, html, md) => {
    expect(htmlToMarkdown(html)).toBe(md);
  });

  it.each([
    ['javascript with a leading space and capitals', '<a href=" JavaScript:alert(1)">x</a>', 'x'],
    ['a tab inside the scheme', '<a href="java\tscript:alert(1)">x</a>', 'x'],
    ['a data:text/html link', '<a href="data:text/html,<script>alert(1)</script>">text</a>', 'text'],
    ['a vbscript image', '<p>a <img src="vbscript:x" alt="i"></p>', 'a'],
    ['a data image', '<p>a <img src="data:image/png;base64,AAAA"></p>', 'a'],
    ['a mailto link', '<a href="mailto:me@example.com">mail</a>', '[mail](mailto:me@example.com)'],
    ['a relative link with a space', '<a href="../other page.md">o</a>', '[o](../other%20page.md)'],
    ['a fragment link', '<a href="#part">p</a>', '[p](#part)'],
    ['an https image', '<img src="https://e.com/a.png" alt="a*b">', '![a\\*b](https://e.com/a.png)'],
  ])('link targets: %s', (_name, html, md) => {
    expect(htmlToMarkdown(html)).toBe(md);
  });

  it('converts stray list items under one parent once', () => {
    expect(htmlToMarkdown('<div><li>a</li><li>b</li></div>')).toBe('- a\n- b');
  });

  it('drops scripts and styles', () => {
    expect(htmlToMarkdown('<style>p{}</style><script>x()</script><p><b>b</b></p>')).toBe('**b**');
  });
});
