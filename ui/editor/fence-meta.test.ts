import { describe, expect, it } from 'vitest';
import { parseFenceMeta, parseLineRanges } from './fence-meta';

const meta = (info: string) => {
  const m = parseFenceMeta(info);
  return { ...m, mark: [...m.mark], ins: [...m.ins], del: [...m.del] };
};

describe('parseFenceMeta', () => {
  it('reads the options of a full info string', () => {
    expect(meta('js title="app.js" showLineNumbers {2-3} ins={5} del={"Old":6}')).toEqual({
      lang: 'js',
      highlightLang: 'js',
      title: 'app.js',
      frame: 'code',
      showLineNumbers: true,
      startLineNumber: 1,
      wrap: false,
      mark: [2, 3],
      ins: [5],
      del: [6],
    });
  });
  it.each<[string, Partial<ReturnType<typeof meta>>]>([
    ['bash', { frame: 'terminal', lang: 'bash' }],
    ['bash frame="code"', { frame: 'code' }],
    ['frame="none"', { frame: 'none', lang: '' }],
    ['diff lang="bash"', { highlightLang: 'bash', frame: 'terminal' }],
    ['diff', { highlightLang: 'diff', frame: 'code' }],
    ['title="deploy" lang="sh"', { lang: '', title: 'deploy', frame: 'terminal' }],
    ['js startLineNumber=10', { startLineNumber: 10 }],
    ['js startLineNumber=x', { startLineNumber: 1 }],
    ["js title='it\\'s' wrap=false", { title: "it's", wrap: false }],
    ['js wrap showLineNumbers=false', { wrap: true, showLineNumbers: false }],
    ['js title="open', { title: '"open' }],
    ['js mark={1} {3}', { mark: [3, 1] }],
    ['js ins={1', { ins: [] }],
  ])('%s', (info, want) => expect(meta(info)).toMatchObject(want));
});

it('parses line ranges with labels', () => {
  expect([...parseLineRanges('1, 4-2, "a:b":9, \\"L\\":7')].sort((a, b) => a - b)).toEqual([1, 2, 3, 4, 7, 9]);
});
