// A scripted stand-in for the host, for unit tests: answers, failures and delays per command, and
// a log of every command and shell call in the order the UI made them.

import { setTransport, type EventHandler, type Transport } from '../bridge';

export type Call = { kind: 'command' | 'shell'; cmd: string; args: Record<string, unknown> };

/// How a command answers: a value, or a function of the arguments (which may throw or return a
/// promise). Shell calls answer null unless scripted.
export type Answer = unknown | ((args: Record<string, unknown>) => unknown);

type Script = { answer?: Answer; error?: unknown; delayMs?: number; hold?: boolean };

export class FakeBridge implements Transport {
  readonly calls: Call[] = [];
  #scripts = new Map<string, Script>();
  #listeners = new Map<string, Set<EventHandler>>();

  /// Answers `cmd` with a value (or the result of a function of its arguments).
  answer(cmd: string, answer: Answer, delayMs = 0): this {
    this.#scripts.set(cmd, { answer, delayMs });
    return this;
  }

  /// Rejects `cmd` with `error` (an Error of that sentence when given a string).
  fail(cmd: string, error: unknown, delayMs = 0): this {
    this.#scripts.set(cmd, { error: typeof error === 'string' ? new Error(error) : error, delayMs });
    return this;
  }

  /// `cmd` never answers.
  hold(cmd: string): this {
    this.#scripts.set(cmd, { hold: true });
    return this;
  }

  /// The logged calls of one command, in order.
  callsOf(cmd: string): Call[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  /// Command names in call order.
  names(): string[] {
    return this.calls.map((c) => c.cmd);
  }

  /// Sends an event to the UI's listeners.
  emit(event: string, payload: unknown = null) {
    for (const h of [...(this.#listeners.get(event) ?? [])]) h(payload);
  }

  call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    const shell = cmd.startsWith('plugin:');
    this.calls.push({ kind: shell ? 'shell' : 'command', cmd, args });
    const script = this.#scripts.get(cmd);
    if (script?.hold) return new Promise(() => {});
    const settle = (): unknown => {
      if (script?.error !== undefined) throw script.error;
      if (script && 'answer' in script) {
        const a = script.answer;
        return typeof a === 'function' ? (a as (args: Record<string, unknown>) => unknown)(args) : a;
      }
      if (shell) return null;
      // What the host answers for a command the core does not have.
      throw new Error(`Command ${cmd} not found`);
    };
    const delay = script?.delayMs ?? 0;
    if (delay <= 0) return Promise.resolve().then(settle);
    return new Promise((resolve, reject) =>
      setTimeout(() => {
        try {
          resolve(settle());
        } catch (e) {
          reject(e);
        }
      }, delay),
    );
  }

  listen(event: string, handler: EventHandler): () => void {
    let set = this.#listeners.get(event);
    if (!set) this.#listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => set!.delete(handler);
  }
}

/// Installs a fresh fake bridge as the UI's transport.
export function installFakeBridge(): FakeBridge {
  const fake = new FakeBridge();
  setTransport(fake);
  return fake;
}
