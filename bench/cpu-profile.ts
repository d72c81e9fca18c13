// Chromium's sampling CPU and heap profiles summed up for the benches' profile runs: self and
// total time by function, in milliseconds per unit of work (a run, a keystroke), and bytes
// allocated by function.

export type Profile = {
  nodes: { id: number; callFrame: { functionName: string; url: string; lineNumber: number }; children?: number[] }[];
  samples?: number[];
  timeDeltas?: number[];
};

/// The `n` costliest functions by self and by total time over `profiles`, divided by `per`
/// (default: the number of profiles).
export function summarise(profiles: Profile[], n = 40, per = profiles.length) {
  const self = new Map<string, number>();
  const total = new Map<string, number>();
  for (const profile of profiles) {
    const parent = new Map<number, number>();
    const key = new Map<number, string>();
    for (const node of profile.nodes) {
      for (const c of node.children ?? []) parent.set(c, node.id);
      const f = node.callFrame;
      key.set(node.id, `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`);
    }
    const dt = profile.timeDeltas ?? [];
    (profile.samples ?? []).forEach((id, i) => {
      const ms = (dt[i + 1] ?? 0) / 1000 / per;
      const k = key.get(id)!;
      self.set(k, (self.get(k) ?? 0) + ms);
      const seen = new Set<string>();
      for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) seen.add(key.get(at)!);
      for (const s of seen) total.set(s, (total.get(s) ?? 0) + ms);
    });
  }
  const top = (m: Map<string, number>) =>
    [...m]
      .sort((a, b) => b[1] - a[1])
      .slice(0, n)
      .map(([k, v]) => `${v.toFixed(2).padStart(8)} ${k}`)
      .join('\n');
  return `SELF\n${top(self)}\nTOTAL\n${top(total)}`;
}

export type HeapNode = { callFrame: Profile['nodes'][number]['callFrame']; selfSize: number; children: HeapNode[] };

/// The `n` functions that allocated most under the sampling heap profile's `head`, in KB per
/// `per` units of work.
export function summariseHeap(head: HeapNode, n = 30, per = 1) {
  const self = new Map<string, number>();
  const walk = (node: HeapNode) => {
    const f = node.callFrame;
    const k = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    self.set(k, (self.get(k) ?? 0) + node.selfSize);
    node.children.forEach(walk);
  };
  walk(head);
  return [...self]
    .sort((a, b) => b[1] - a[1])
    .slice(0, n)
    .map(([k, v]) => `${(v / 1024 / per).toFixed(1).padStart(8)} KB ${k}`)
    .join('\n');
}
