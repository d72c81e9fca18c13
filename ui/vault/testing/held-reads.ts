// Reads of notes that wait for the test: the read of /v/NAME.md answers "text of NAME" or fails
// only when the test says so, so a test can make opens answer in any order.
import type { FakeBridge } from '../../core/testing/fake-bridge';

export type HeldRead = { answer: () => void; fail: () => void };

/// Holds every read_note of `fake`; the map fills as reads start, by the note's name without `.md`.
export function holdReads(fake: FakeBridge): Map<string, HeldRead> {
  const reads = new Map<string, HeldRead>();
  fake.answer(
    'read_note',
    ({ path }: Record<string, unknown>) =>
      new Promise((resolve, reject) => {
        const name = String(path).replace('/v/', '').replace(/\.md$/, '');
        reads.set(name, { answer: () => resolve(`text of ${name}`), fail: () => reject(new Error(`cannot read ${name}`)) });
      }),
  );
  return reads;
}
