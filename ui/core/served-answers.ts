// Answers the host placed in the app's page itself, so that nothing the first frame shows waits
// on a round trip (the preferences, the start-up folder). The block is read and removed as the
// bridge loads; each answer is taken once, by the first call of its command, and later calls
// ask the host. The preferences' answer is dropped once the page has written them: a served
// answer is never older than a write the page made before it asked.

type Served = { ok?: unknown; err?: unknown };

const BLOCK_ID = 'wexa-served-answers';
// The served answer each command makes out of date.
const OUTDATES: Record<string, string> = { prefs_set: 'prefs_get' };

function readBlock(): Map<string, Served> {
  const answers = new Map<string, Served>();
  if (typeof document === 'undefined') return answers;
  const block = document.getElementById(BLOCK_ID);
  // Only the host's own block in the page's head counts, never an element a note could add.
  if (!block || block.parentElement !== document.head) return answers;
  block.remove();
  try {
    const parsed: unknown = JSON.parse(block.textContent ?? '');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed))
      for (const [cmd, answer] of Object.entries(parsed))
        if (answer && typeof answer === 'object') answers.set(cmd, answer as Served);
  } catch {
    // An unreadable block: the page asks for each answer instead.
  }
  return answers;
}

let served: Map<string, Served> | null = null;

/// Reads the page's block now, if not yet; the bridge does this as it loads.
export function loadServedAnswers() {
  served ??= readBlock();
}

/// The served answer to a call of `cmd` (a promise that settles as the call would), taken so
/// the next call asks the host; undefined when the page has none.
export function takeServedAnswer(cmd: string): Promise<unknown> | undefined {
  loadServedAnswers();
  const outdated = OUTDATES[cmd];
  if (outdated !== undefined) served!.delete(outdated);
  const answer = served!.get(cmd);
  if (answer === undefined) return undefined;
  served!.delete(cmd);
  if (typeof answer.err === 'string') return Promise.reject(new Error(answer.err));
  return Promise.resolve(answer.ok ?? null);
}

/// Forgets what was read; for tests.
export function resetServedAnswers() {
  served = null;
}
