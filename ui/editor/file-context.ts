/// What the live-preview features of one file read; `path` follows renames in place, so a file
/// needs no rebuild after one.
export type FileContext = { path: string };
