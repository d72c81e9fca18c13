// When a load of the target vault reaches its milestones, in page time: the answers of its
// list_vault and scan_notes, the last answer of any command before the tree is drawn, its first
// drawn tree row and its filled notes index.

import { app } from '../core/state.svelte';

export const marks: { target: string | null; at: Record<string, number> } = { target: null, at: {} };

const mark = (name: string) => {
  if (marks.target !== null && !(name in marks.at)) marks.at[name] = performance.now();
};

/// Forgets earlier marks and watches for `target`.
export function expectVault(target: string) {
  marks.target = target;
  marks.at = {};
}

export function watchLoad() {
  const send = window.fetch;
  window.fetch = async function (input: RequestInfo | URL, init?: RequestInit) {
    const body = typeof init?.body === 'string' ? init.body : '';
    const res = await send.call(this, input, init);
    // The answer is read once more here, so the moment counts the whole body as arrived.
    await res.clone().arrayBuffer();
    if (marks.target !== null && !('treeDrawn' in marks.at)) marks.at.lastAnswer = performance.now();
    const mine = marks.target !== null && body.includes(JSON.stringify(marks.target));
    if (mine && body.includes('"cmd":"list_vault"') && body.includes('"includeHidden":true')) mark('listAnswered');
    if (mine && body.includes('"cmd":"scan_notes"')) mark('scanAnswered');
    return res;
  };
  new MutationObserver(() => {
    const t = marks.target;
    if (t === null || 'treeDrawn' in marks.at) return;
    const row = document.querySelector<HTMLElement>('.wx-tree-row');
    if (row?.dataset.path?.startsWith(t + '/')) mark('treeDrawn');
  }).observe(document, { childList: true, subtree: true });
  $effect.root(() => {
    $effect(() => {
      if (app.notesIndex.length > 0 && app.contentRoot === marks.target) mark('indexFilled');
    });
  });
}
