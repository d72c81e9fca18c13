import { describe, expect, it } from 'vitest';
import { activate, clearPart, dateLayout, engineMisreadsTypedDates, isoValue, partAt, partRange, segmentsOf, shownText, step, typeDigit, typeSeparator, type Segments } from './date-segments';

const US = dateLayout(false, 'en-US');

/// Keys typed one at a time from the part at `start`: digits, "/" a separator, "<" clears.
function typed(value: string, keys: string, start = 0, layout = US): Segments {
  let s = activate(segmentsOf(value, layout), start);
  for (const k of keys) s = k === '/' ? typeSeparator(s) : k === '<' ? clearPart(s) : typeDigit(s, k);
  return s;
}

describe('a date typed part by part', () => {
  it('reads the order of the parts from the locale', () => {
    expect(US).toEqual({ kinds: ['month', 'day', 'year'], separators: ['/', '/'] });
    expect(dateLayout(false, 'de-DE')).toEqual({ kinds: ['day', 'month', 'year'], separators: ['.', '.'] });
    expect(dateLayout(true, 'sv').kinds).toEqual(['year', 'month', 'day', 'hour', 'minute']);
  });

  it.each([
    ['month, day and year typed in full', '2022-07-15', '07192024', 0, '2024-07-19', '07/19/2024'],
    ['a month that can only be one digit', '2022-07-15', '3052024', 0, '2024-03-05', '03/05/2024'],
    ['a second month digit past twelve starts the day', '2022-07-15', '192024', 0, '2024-01-09', '01/09/2024'],
    ['separators after short parts', '2022-07-15', '7/4/1999', 0, '1999-07-04', '07/04/1999'],
    ['the year alone', '2022-07-15', '2023', 2, '2023-07-15', '07/15/2023'],
    ['a year typed again replaces it', '2022-07-15', '20232024', 2, '2024-07-15', '07/15/2024'],
    ['an empty field filled in', '', '12252030', 0, '2030-12-25', '12/25/2030'],
    ['a month of zeros is January', '2022-07-15', '00', 0, '2022-01-15', '01/15/2022'],
  ])('%s', (_, value, keys, start, iso, shown) => {
    const s = typed(value, keys, start);
    expect(isoValue(s)).toBe(iso);
    expect(shownText(s)).toBe(shown);
  });

  it('is no date while a part is blank or the year is short', () => {
    expect(isoValue(typed('2022-07-15', '<'))).toBeNull();
    const year = typed('2022-07-15', '20', 2);
    expect(shownText(year)).toBe('07/15/20');
    expect(isoValue(year)).toBeNull();
    expect(isoValue(clearAll(segmentsOf('2022-07-15', US)))).toBe('');
    expect(shownText(segmentsOf('', US))).toBe('mm/dd/yyyy');
  });

  it('finds the part under the caret and where each part stands', () => {
    const s = segmentsOf('2022-07-15', US);
    expect([0, 2, 3, 5, 6, 10].map((o) => partAt(s, o))).toEqual([0, 0, 1, 1, 2, 2]);
    expect(partRange(s, 2)).toEqual([6, 10]);
  });

  it('steps a part up and down, wrapping within its range', () => {
    const s = activate(segmentsOf('2022-12-31', US), 0);
    expect(isoValue(step(s, 1))).toBe('2022-01-31');
    expect(isoValue(step(activate(s, 1), -1))).toBe('2022-12-30');
    expect(shownText(step(activate(segmentsOf('', US), 2), 1, new Date(2026, 0, 2)))).toBe('mm/dd/2026');
  });

  it('types the time after the date', () => {
    const layout = dateLayout(true, 'sv');
    expect(isoValue(typed('2024-01-02T10:20', '0506', 3, layout))).toBe('2024-01-02T05:06');
    expect(isoValue(segmentsOf('2024-01-02', layout))).toBe('2024-01-02T00:00');
  });
});

function clearAll(s: Segments): Segments {
  for (let i = 0; i < s.parts.length; i++) s = clearPart(activate(s, i));
  return s;
}

describe('the engines whose own date input misreads typed digits', () => {
  it.each([
    ['the desktop window (WebKitGTK)', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15', true],
    ['Chromium', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 Safari/537.36', false],
    ['headless Chromium', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/140.0.0.0 Safari/537.36', false],
    ['Firefox', 'Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0', false],
  ])('%s', (_, agent, misreads) => {
    expect(engineMisreadsTypedDates(agent)).toBe(misreads);
  });
});
