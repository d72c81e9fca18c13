// The small date formatter behind the `dateFormat` setting, the `{{date}}` placeholder and the
// date fields of the properties panel. Moment-style tokens, matched left to right with the longest
// token first; text in square brackets is copied without the brackets. Times are local.

const MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];
const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

// Alternation order is the "longest first" rule: YYYY before YY, MMMM before MMM before MM before
// M, dddd before ddd, Do before D.
const TOKENS = /\[([^\]]*)\]|YYYY|YY|MMMM|MMM|MM|M|DD|Do|D|dddd|ddd|HH|hh|mm|ss|A|a/g;
const BRACKETED = /\[[^\]]*\]/g;
const DATE_TOKEN = /YYYY|YY|MMMM|MMM|MM|M|DD|Do|D|dddd|ddd/;
const TIME_TOKEN = /HH|hh|mm|ss/;

const pad2 = (n: number) => String(n).padStart(2, '0');

/// 1st, 2nd, 3rd, 4th … 11th, 12th, 13th … 21st, 22nd, 23rd … 31st.
export function ordinal(day: number): string {
  const tens = day % 100;
  if (tens >= 11 && tens <= 13) return `${day}th`;
  switch (day % 10) {
    case 1:
      return `${day}st`;
    case 2:
      return `${day}nd`;
    case 3:
      return `${day}rd`;
    default:
      return `${day}th`;
  }
}

function tokenText(token: string, d: Date): string {
  const hours = d.getHours();
  switch (token) {
    case 'YYYY':
      return String(d.getFullYear()).padStart(4, '0');
    case 'YY':
      return pad2(d.getFullYear() % 100);
    case 'MMMM':
      return MONTHS[d.getMonth()];
    case 'MMM':
      return MONTHS[d.getMonth()].slice(0, 3);
    case 'MM':
      return pad2(d.getMonth() + 1);
    case 'M':
      return String(d.getMonth() + 1);
    case 'DD':
      return pad2(d.getDate());
    case 'Do':
      return ordinal(d.getDate());
    case 'D':
      return String(d.getDate());
    case 'dddd':
      return WEEKDAYS[d.getDay()];
    case 'ddd':
      return WEEKDAYS[d.getDay()].slice(0, 3);
    case 'HH':
      return pad2(hours);
    case 'hh':
      return pad2(hours % 12 === 0 ? 12 : hours % 12);
    case 'mm':
      return pad2(d.getMinutes());
    case 'ss':
      return pad2(d.getSeconds());
    case 'A':
      return hours < 12 ? 'AM' : 'PM';
    case 'a':
      return hours < 12 ? 'am' : 'pm';
    default:
      return token;
  }
}

/// The date written with a format text, e.g. "[Week of] MMMM Do" → "Week of October 3rd".
export function formatDate(date: Date, format: string): string {
  return format.replace(TOKENS, (token, bracketed: string | undefined) =>
    bracketed !== undefined ? bracketed : tokenText(token, date),
  );
}

/// The current local time written with a format text.
export function formatNow(format: string): string {
  return formatDate(new Date(), format);
}

/// Whether a format names a part of the date (outside brackets); a blank format has none.
export function hasDateToken(format: string): boolean {
  return format.trim() !== '' && DATE_TOKEN.test(format.replace(BRACKETED, ''));
}

/// Whether a format names a part of the time of day (outside brackets).
export function hasTimeToken(format: string): boolean {
  return TIME_TOKEN.test(format.replace(BRACKETED, ''));
}
