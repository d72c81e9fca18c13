// The data-collection editor's work on a large file: reading a 5,000-entry list (about 1.5 MB)
// into entries and the form's fields, and saving one changed value back into the text, as JSON
// and as YAML; a save reads the text again as the editor does. The core's reading and writing
// of the file are not in these figures. Prints figures; nothing here fails on time.
import { it } from 'vitest';
import { stringify } from 'yaml';
import { buildEntryData, dataFields, formValues, parseDataFile, writeEntry } from '../../ui/data/data-file';

const RUNS = 15;

function entries() {
  const out = [];
  for (let i = 0; i < 5000; i++)
    out.push({
      id: `author-${i}`,
      name: `Author number ${i}`,
      email: `author${i}@example.com`,
      bio: `Writes about topic ${i % 40}, lives in city ${i % 90} and has been contributing since ${2000 + (i % 25)}.`,
      featured: i % 7 === 0,
      rank: i,
      tags: ['writing', `topic-${i % 40}`, `city-${i % 90}`],
    });
  return out;
}

function measure(path: string, text: string) {
  const load = () => {
    const file = parseDataFile(path, text)!;
    const fields = dataFields(null, file.entries);
    formValues(fields, file.entries[2500].data);
    return { file, fields };
  };
  // As Save does: the file read again, then the entry written into it.
  const save = ({ fields }: ReturnType<typeof load>) => {
    const file = parseDataFile(path, text, undefined, true)!;
    const entry = file.entries[2500];
    const values = { ...formValues(fields, entry.data), bio: 'Changed.' };
    return writeEntry(file, entry.id, buildEntryData(fields, entry.data, values, new Set(['bio'])));
  };
  const loads: number[] = [];
  const saves: number[] = [];
  for (let i = 0; i < RUNS + 3; i++) {
    const t0 = performance.now();
    const loaded = load();
    const t1 = performance.now();
    const out = save(loaded);
    const t2 = performance.now();
    if (!out.includes('Changed.')) throw new Error('the save did not change the text');
    if (i >= 3) {
      loads.push(t1 - t0);
      saves.push(t2 - t1);
    }
  }
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  return { load: median(loads), save: median(saves) };
}

it('prints ms to load and to save one entry', () => {
  const list = entries();
  const json = JSON.stringify(list, null, 2) + '\n';
  const yaml = stringify(list);
  const j = measure('authors.json', json);
  const y = measure('authors.yaml', yaml);
  const row = (name: string, size: number, r: { load: number; save: number }) =>
    `  ${name.padEnd(5)} ${(size / 1e6).toFixed(2)} MB   load ${r.load.toFixed(1).padStart(7)} ms   save ${r.save.toFixed(1).padStart(7)} ms`;
  console.log(
    [
      `data-editor: 5,000 entries, median of ${RUNS} (targets: JSON load ≤ 200 ms, save ≤ 300 ms; YAML within 3× JSON)`,
      row('JSON', json.length, j),
      row('YAML', yaml.length, y),
      `  YAML / JSON: load ${(y.load / j.load).toFixed(1)}×, save ${(y.save / j.save).toFixed(1)}×`,
    ].join('\n'),
  );
});
