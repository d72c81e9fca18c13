import { describe, expect, it } from 'vitest';
import { formatDate, hasDateToken, hasTimeToken } from './dates';

const at = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s);

describe('formatDate', () => {
  it.each([
    ['[Week of] MMMM Do', at(2026, 10, 3), 'Week of October 3rd'],
    ['YYYY-MM-DDTHH:mm:ss', at(2026, 1, 5, 7, 8, 9), '2026-01-05T07:08:09'],
    ['MMM D, YYYY', at(2024, 3, 4), 'Mar 4, 2024'],
    ['D MMMM YY', at(2009, 12, 31), '31 December 09'],
    ['dddd ddd M/D', at(2024, 3, 4), 'Monday Mon 3/4'],
    ['hh:mm A', at(2024, 3, 4, 0, 5), '12:05 AM'],
    ['hh A a', at(2024, 3, 4, 12, 0), '12 PM pm'],
    ['hh A', at(2024, 3, 4, 23, 0), '11 PM'],
    ['[YYYY] is YYYY', at(2024, 3, 4), 'YYYY is 2024'],
  ])('%j', (format, date, want) => expect(formatDate(date, format)).toBe(want));

  it.each([
    [1, '1st'], [2, '2nd'], [3, '3rd'], [4, '4th'], [11, '11th'], [12, '12th'],
    [13, '13th'], [21, '21st'], [22, '22nd'], [23, '23rd'], [31, '31st'],
  ])('Do on day %i → %s', (day, want) => expect(formatDate(at(2024, 1, day), 'Do')).toBe(want));
});

describe('tokens present', () => {
  it.each([
    ['YYYY-MM-DD', true, false],
    ['[Today is] dddd', true, false],
    ['[Week of the year]', false, false],
    ['   ', false, false],
    ['HH:mm', false, true],
    ['[HH] D', true, false],
  ])('%j has date %s, time %s', (format, date, time) => {
    expect(hasDateToken(format)).toBe(date);
    expect(hasTimeToken(format)).toBe(time);
  });
});
