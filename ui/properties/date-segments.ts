// A date typed part by part into a text field, as a browser's own date input takes it: digits
// fill the part the caret is in and move on once the part is whole, and the field shows exactly
// what was typed. Used where the engine's date input turns typed digits into other dates.

export type PartKind = 'year' | 'month' | 'day' | 'hour' | 'minute';

export type Layout = {
  kinds: PartKind[];
  /// What stands between part i and part i + 1.
  separators: string[];
};

export type Segments = {
  layout: Layout;
  /// Each part's digits as typed ("" for a blank part).
  parts: string[];
  active: number;
  /// Digits typed into the active part since it became active.
  typed: string;
};

const LIMITS: Record<PartKind, { width: number; max: number; min: number; blank: string }> = {
  year: { width: 4, max: 9999, min: 1, blank: 'yyyy' },
  month: { width: 2, max: 12, min: 1, blank: 'mm' },
  day: { width: 2, max: 31, min: 1, blank: 'dd' },
  hour: { width: 2, max: 23, min: 0, blank: '--' },
  minute: { width: 2, max: 59, min: 0, blank: '--' },
};

/// The order and separators of the date parts as `locale` writes a date, with the time (24 hours)
/// after it when `withTime`.
export function dateLayout(withTime: boolean, locale?: string): Layout {
  const kinds: PartKind[] = [];
  const separators: string[] = [];
  let pending = '';
  const shown = new Intl.DateTimeFormat(locale, { year: 'numeric', month: '2-digit', day: '2-digit' }).formatToParts(new Date(2024, 6, 19));
  for (const p of shown) {
    if (p.type === 'year' || p.type === 'month' || p.type === 'day') {
      if (kinds.length > 0) separators.push(pending || '-');
      kinds.push(p.type);
      pending = '';
    } else if (kinds.length > 0) pending += p.value.replace(/[\u200e\u200f]/g, '');
  }
  if (kinds.length !== 3) return dateLayout(withTime, 'sv');
  if (withTime) {
    kinds.push('hour', 'minute');
    separators.push(' ', ':');
  }
  return { kinds, separators };
}

const pad = (kind: PartKind, digits: string) => (digits === '' ? '' : digits.padStart(LIMITS[kind].width, '0'));

/// The parts of an ISO value ("2024-07-19" or "2024-07-19T05:06"), or blank parts for "".
export function segmentsOf(value: string, layout: Layout): Segments {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}))?/.exec(value);
  const byKind: Record<PartKind, string> = { year: m?.[1] ?? '', month: m?.[2] ?? '', day: m?.[3] ?? '', hour: m?.[4] ?? '', minute: m?.[5] ?? '' };
  if (m && m[4] === undefined) byKind.hour = byKind.minute = '00';
  return { layout, parts: layout.kinds.map((k) => byKind[k]), active: 0, typed: '' };
}

/// The field's text: each part padded as shown, a blank part by its placeholder.
export function shownText(s: Segments): string {
  return s.layout.kinds.map((_, i) => partText(s, i) + (s.layout.separators[i] ?? '')).join('');
}

/// Where part `i` stands in the shown text: [from, to).
export function partRange(s: Segments, i: number): [number, number] {
  let at = 0;
  for (let n = 0; n < i; n++) at += partText(s, n).length + s.layout.separators[n].length;
  return [at, at + partText(s, i).length];
}

// A year being typed shows its digits as they come; a whole part shows padded.
const partText = (s: Segments, i: number) => {
  const k = s.layout.kinds[i];
  if (s.parts[i] === '') return LIMITS[k].blank;
  return k === 'year' && s.typed !== '' && i === s.active ? s.parts[i] : pad(k, s.parts[i]);
};

/// The part holding the caret at `offset` of the shown text.
export function partAt(s: Segments, offset: number): number {
  for (let i = 0; i < s.parts.length; i++) if (offset <= partRange(s, i)[1]) return i;
  return s.parts.length - 1;
}

/// Part `i` becomes active; digits left short in the part before are taken as they stand.
export function activate(s: Segments, i: number): Segments {
  const parts = [...s.parts];
  const kind = s.layout.kinds[s.active];
  if (s.typed !== '' && kind !== 'year') parts[s.active] = String(Math.max(LIMITS[kind].min, Math.min(LIMITS[kind].max, Number(s.typed))));
  return { ...s, parts, active: Math.max(0, Math.min(s.parts.length - 1, i)), typed: '' };
}

/// One digit typed into the active part; the next part becomes active once this one is whole.
export function typeDigit(s: Segments, digit: string): Segments {
  const kind = s.layout.kinds[s.active];
  const { width, max } = LIMITS[kind];
  const typed = s.typed + digit;
  // "1" then "9" in a month is January and a day begun with 9, as the browser reads them.
  if (typed.length > 1 && Number(typed) > max && s.active + 1 < s.parts.length) return typeDigit(activate(s, s.active + 1), digit);
  const parts = [...s.parts];
  parts[s.active] = typed;
  const next = { ...s, parts, typed };
  if (typed.length < width && Number(typed) * 10 <= max) return next;
  return s.active + 1 < s.parts.length ? activate(next, s.active + 1) : activate(next, s.active);
}

/// A separator typed after some digits: the part is taken as it stands and the next one begins.
export function typeSeparator(s: Segments): Segments {
  return s.typed === '' || s.active + 1 >= s.parts.length ? s : activate(s, s.active + 1);
}

/// Up or down by one in the active part, wrapping within its range; a blank part starts at `from`.
export function step(s: Segments, by: 1 | -1, from: Date = new Date()): Segments {
  const kind = s.layout.kinds[s.active];
  const { min, max } = LIMITS[kind];
  const parts = [...s.parts];
  const start: Record<PartKind, number> = { year: from.getFullYear(), month: from.getMonth() + 1, day: from.getDate(), hour: from.getHours(), minute: from.getMinutes() };
  const old = parts[s.active] === '' ? start[kind] - by : Number(parts[s.active]);
  let value = old + by;
  if (value > max) value = min;
  if (value < min) value = max;
  parts[s.active] = String(value);
  return { ...s, parts, typed: '' };
}

export function clearPart(s: Segments): Segments {
  const parts = [...s.parts];
  parts[s.active] = '';
  return { ...s, parts, typed: '' };
}

/// The ISO value of the parts ("2024-07-19", or with "T05:06"); "" when every part is blank;
/// null while any part is blank or the year is not four digits long.
export function isoValue(s: Segments): string | null {
  if (s.parts.every((p) => p === '')) return '';
  if (s.parts.some((p) => p === '')) return null;
  const get = (k: PartKind) => {
    const i = s.layout.kinds.indexOf(k);
    return i < 0 ? null : pad(k, s.parts[i]);
  };
  const year = s.parts[s.layout.kinds.indexOf('year')];
  if (!/^\d{4}$/.test(year)) return null;
  const date = `${year}-${get('month')}-${get('day')}`;
  const hour = get('hour');
  return hour === null ? date : `${date}T${hour}:${get('minute')}`;
}

/// Whether this engine's own date input is WebKit's, which turns digits typed into its parts
/// into other dates (a month typed 0 then 7 shows 07, then 12) and never moves on to the day.
export function engineMisreadsTypedDates(userAgent = typeof navigator === 'undefined' ? '' : navigator.userAgent): boolean {
  return /AppleWebKit\//.test(userAgent) && !/(?:Chrome|Chromium|Edg|OPR)\//.test(userAgent);
}
