// The SEO audit's cost. Prints ms of auditEntry for generated 2,000- and 10,000-line notes that
// mix every construct it reads and for a 200 KB line of "[](", "<" and backticks; then the
// collection audit of 500 generated notes through wexa-headless --serve beside 500 plain
// read_note calls of the same notes. Targets: 10 ms, 50 ms, 100 ms, and 1.5x the reads.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { it } from 'vitest';
import { auditCollection } from '../../ui/audit/collection-audit';
import { auditEntry, DEFAULT_SEO_THRESHOLDS } from '../../ui/audit/seo-audit';
import { setTransport, type Transport } from '../../ui/core/bridge';
import type { NoteEntry } from '../../ui/core/state.svelte';
import { resetLinkCache } from '../../ui/links/link-cache';
import { fallbackCollections } from '../../ui/project/learn';
import { buildDir, startHost, tempDir } from '../../tests/e2e/support/host';

const ROUNDS = 7;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (n: number) => n.toFixed(2);

const BLOCKS = [
  (i: number) => `## Section ${i} with [a link](https://example.com/p/${i}) and \`code ${i}\``,
  (i: number) => `Prose line ${i} about Astro content, with **bold**, _emphasis_ and a bare https://bare.example/${i} address. Another sentence follows here!`,
  (i: number) => `![Alt ${i}](./images/picture-${i}.png "Title") ![](IMG_${i}.jpg) ![[photo-${i}.webp|A cat|300]]`,
  (i: number) => `<img src="https://cdn.example/${i}.png" alt="html ${i}"> <a href='https://h.example/${i}'>x</a> <https://auto.example/${i}>`,
  (i: number) => `- item ${i} with [[wiki link ${i}]] and [ref][r${i}]\n[r${i}]: https://ref.example/${i}`,
  (i: number) => '```js\nconst x = "![not](image.png) https://in.code";\n```',
  (i: number) => `| a | b |\n| - | - |\n| ${i} | https://table.example/${i} |`,
  (i: number) => `import C${i} from './c${i}.astro';\n> [!note] callout ${i}\n::leaf${i}{a="b"}`,
];

function note(lines: number): string {
  const out: string[] = ['# Title of the generated note'];
  for (let i = 0; out.join('\n').split('\n').length < lines; i++) out.push(BLOCKS[i % BLOCKS.length](i), '');
  return out.join('\n').split('\n').slice(0, lines).join('\n');
}

function timeAudit(body: string): number {
  const runs: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t = performance.now();
    auditEntry({ body, frontmatter: { title: 'A generated note', keyword: 'Astro content' }, slug: 'generated', titleField: 'title', descriptionField: 'description', keywordField: 'keyword' });
    runs.push(performance.now() - t);
  }
  return median(runs);
}

it('audits entries and a collection', async () => {
  const two = note(2000);
  const ten = note(10000);
  const units = ['[](', '<', '`'];
  let hostile = '';
  for (let i = 0; hostile.length < 200 * 1024; i++) hostile += units[i % 3];
  timeAudit(two);
  console.log(`auditEntry, 2,000 lines (${(two.length / 1024).toFixed(0)} KB): ${fmt(timeAudit(two))} ms (target 10)`);
  console.log(`auditEntry, 10,000 lines (${(ten.length / 1024).toFixed(0)} KB): ${fmt(timeAudit(ten))} ms (target 50)`);
  console.log(`auditEntry, one 200 KB line of "[](", "<" and backticks: ${fmt(timeAudit(hostile))} ms (target 100)`);

  const dir = await tempDir('wexa-bench-seo-');
  const gen = spawnSync(join(buildDir, 'bench/bench_gen_vault'), ['500', dir.path], { encoding: 'utf8' });
  if (gen.status !== 0) throw new Error(`bench_gen_vault failed: ${gen.stderr}`);
  const host = await startHost({ vault: dir.path, release: true });
  const transport: Transport = {
    call: async (cmd, args) => {
      const answer = (await host.call(cmd, args)) as { ok?: unknown; err?: string };
      if (answer.err !== undefined) throw new Error(answer.err);
      return answer.ok ?? null;
    },
    listen: () => () => {},
  };
  setTransport(transport);
  try {
    // Listing the vault opens it as the project, as the app's vault load does.
    await transport.call('list_vault', { path: dir.path });
    const summaries = (await transport.call('scan_notes', { vault: dir.path })) as NoteEntry[];
    const type = fallbackCollections([])[0];
    const reads: number[] = [];
    const audits: number[] = [];
    for (let r = 0; r < 5; r++) {
      let t = performance.now();
      for (const n of summaries) await transport.call('read_note', { vault: dir.path, path: n.path });
      reads.push(performance.now() - t);
      resetLinkCache();
      t = performance.now();
      const result = await auditCollection(dir.path, summaries, type, [type], {
        publishedOnly: false,
        thresholds: { ...DEFAULT_SEO_THRESHOLDS },
        titleParts: {},
      });
      audits.push(performance.now() - t);
      if (result.entries.length !== summaries.length) throw new Error(`audited ${result.entries.length} of ${summaries.length}`);
    }
    const read = median(reads);
    const audit = median(audits);
    console.log(`collection audit of ${summaries.length} notes (link scan included): ${fmt(audit)} ms`);
    console.log(`${summaries.length} plain read_note calls: ${fmt(read)} ms; audit / reads = ${(audit / read).toFixed(2)}x (target 1.5x)`);
  } finally {
    setTransport(null);
    await host.stop();
    await dir.remove();
  }
});
