// The lookups under the embed cards and players: one cache of answers shared by every note (at
// most 50, the oldest stored going first), failures remembered for five minutes, and one lookup
// per key in flight. Requests go through the shell's GET, never the page's own fetch, which
// could reach services on this computer.

import { shell } from '../../core/bridge';

const MAX_ANSWERS = 50;
const FAILURE_MEMORY_MS = 300_000;

const answers = new Map<string, unknown>();
const failures = new Map<string, number>();
const inFlight = new Map<string, Promise<unknown>>();

/// The cached answer of `key`, else the answer of `loader` (stored when it succeeds).
export function fetch_cached<T>(key: string, loader: () => Promise<T>): Promise<T> {
  if (answers.has(key)) return Promise.resolve(answers.get(key) as T);
  const failedAt = failures.get(key);
  if (failedAt !== undefined && Date.now() - failedAt < FAILURE_MEMORY_MS) return Promise.reject(new Error('recently failed'));
  const flying = inFlight.get(key);
  if (flying) return flying as Promise<T>;
  const load = Promise.resolve()
    .then(loader)
    .then(
      (value) => {
        inFlight.delete(key);
        failures.delete(key);
        if (!answers.has(key) && answers.size >= MAX_ANSWERS) answers.delete(answers.keys().next().value as string);
        answers.set(key, value);
        return value;
      },
      (e: unknown) => {
        inFlight.delete(key);
        failures.set(key, Date.now());
        throw e;
      },
    );
  inFlight.set(key, load);
  return load;
}

/// Empties the cache (tests start clean).
export function forgetLookups() {
  answers.clear();
  failures.clear();
  inFlight.clear();
}

async function get(link: string, accept: string): Promise<{ text: string; overCap: boolean }> {
  const answer = await shell.httpGet(link, accept);
  if (answer.status < 200 || answer.status > 299) throw new Error(`HTTP ${answer.status}`);
  return answer;
}

/// The parsed JSON answer of a GET with the given Accept value.
export async function fetch_json<T = unknown>(link: string, accept = 'application/json'): Promise<T> {
  const answer = await get(link, accept);
  if (answer.overCap) throw new Error('answer too large');
  return JSON.parse(answer.text) as T;
}

/// The text of a page (cut at 2 MiB: what a card reads stands in its head).
export async function fetch_html(link: string): Promise<string> {
  return (await get(link, 'text/html')).text;
}
