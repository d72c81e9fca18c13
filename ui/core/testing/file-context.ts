// Runs before each unit test file, in the file's own context. A jsdom window's `performance`
// lacks the marks the app sets as it starts; a browser has them, so the file gets Node's.
import { performance as nodePerformance } from 'node:perf_hooks';

if (typeof globalThis.performance?.mark !== 'function') {
  Object.defineProperty(globalThis, 'performance', { value: nodePerformance, configurable: true, writable: true });
}
