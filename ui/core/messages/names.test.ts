import { expect, it } from 'vitest';
import { checkItemName } from './names';

// The full sentence table runs through the tree's new-folder input (vault/tree-actions.test.ts);
// these are the cases the input never sends or that must pass.
it.each([
  ['draft ', 'A name cannot end with a dot or a space.'],
  ['..', '".." is not a usable name.'],
  ['tab\there', 'A name cannot contain any of these characters: \\ / : * ? " < > |'],
  ['Aux.tar.gz', '"Aux.tar.gz" is reserved by Windows. Try another name.'],
  ['console', null],
  ['com0', null],
  ['.env', null],
  ['Notes 2024', null],
])('%j', (name, problem) => {
  expect(checkItemName(name)).toBe(problem);
});
