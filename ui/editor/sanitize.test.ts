// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { filterStyle, sanitizeHtmlTextInto } from './sanitize';

function clean(html: string): HTMLElement {
  const target = document.createElement('div');
  sanitizeHtmlTextInto(html, target);
  return target;
}

describe('sanitizeHtmlInto', () => {
  it.each<[string, string]>([
    ['<div onclick="x" style="color:red;position:fixed">a</div>', '<div style="color: red">a</div>'],
    ['<p>a<script>steal()</script>b</p>', '<p>ab</p>'],
    ['<img src="javascript:x" alt="a">', '<img alt="a">'],
    ['<img src="data:image/png;base64,AA">', '<img src="data:image/png;base64,AA">'],
    ['<a href="data:text/html,x">t</a>', '<a>t</a>'],
    ['<p id=" a " class="notices big">t</p>', '<p id="wx-note-a" class="wx-note-notices wx-note-big">t</p>'],
    ['<label for="f">x</label><input list="l">', '<label for="wx-note-f">x</label><input list="wx-note-l" inert="">'],
    ['<x-y>t</x-y><font>u</font>', 'tu'],
    ['<a name="top"></a><a id="x"> </a>after', 'after'],
    ['<style>p{}</style><template><b>t</b></template><p>k</p>', '<p>k</p>'],
    ['<iframe src="javascript:x"></iframe>kept', 'kept'],
    ['<iframe src="https://unit.test/app"></iframe>own origin', 'own origin'],
    ['<!-- note -->text', 'text'],
    ['<form><button>go</button><select><option>a</option></select></form>', '<form inert=""><button inert="">go</button><select inert=""><option>a</option></select></form>'],
  ])('%s', (html, want) => expect(clean(html).innerHTML).toBe(want));

  it('keeps web, mail and fragment links, with the icon on external ones', () => {
    const out = clean('<a href="//h.org/p">a</a><a href="mailto:x@y.z">m</a><a href="#s">f</a><a href="/local">l</a>');
    const links = [...out.querySelectorAll('a')];
    expect(links.map((a) => a.getAttribute('href'))).toEqual(['https://h.org/p', 'mailto:x@y.z', '#s', null]);
    expect(links.map((a) => a.querySelector('.wx-external-icon') !== null)).toEqual([true, true, false, false]);
  });
});

describe('frames', () => {
  it('go through the sandboxed frame of the embeds, in place, with a fixed height', () => {
    const out = clean('<p>a</p><div style="padding-top:56.25%;color:red"><iframe src="http://127.0.0.1:9/x" height=10 onload="x()"></iframe></div>');
    const frame = out.querySelector('iframe')!;
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts allow-presentation');
    expect(frame.style.height).toBe('48px');
    expect(frame.getAttribute('src')).toBe('http://127.0.0.1:9/x');
    expect(frame.hasAttribute('onload')).toBe(false);
    expect(frame.parentElement!.getAttribute('style')).toBe('color: red;');
    expect(out.textContent).toBe('a');
  });
  it('a note cannot fake a frame slot', () => {
    expect(clean('<span class="wx-frame-slot-x">0</span>').innerHTML).toBe('<span class="wx-note-wx-frame-slot-x">0</span>');
  });
});

describe('filterStyle', () => {
  it.each<[string, string]>([
    ['color:red;position:fixed', 'color: red'],
    ['background:url(x)', ''],
    ['background:image-set("https://h/a.png" 1x)', ''],
    ['background: -webkit-image-set("https://h/a.png" 1x)', ''],
    ['color:\\72 ed', ''],
    ['color: red; @import x', 'color: red'],
    ['width: expression(alert(1))', ''],
    ['padding-left: 2px; border-top-width: 1px; margin: 0', 'padding-left: 2px; border-top-width: 1px; margin: 0'],
    ['font-family: "a;b"; color: blue', 'color: blue'],
    [`color: ${'a'.repeat(201)}`, ''],
  ])('%s', (style, want) => expect(filterStyle(style)).toBe(want));
  it('keeps only colours on inline tags', () => expect(filterStyle('color: red; display: block; background-color: #fff', true)).toBe('color: red; background-color: #fff'));
});
