// The vault-wide link index as the UI keeps it: the core's `scan_links` answer for one vault,
// fetched once and shared. Callers that ask while a scan runs wait for that same scan; a failed
// scan leaves whatever was cached before.

import { scanLinks } from '../core/client';
import { pathKey, relPathKey } from '../core/paths';
import { isBrokenSiteLink, knownPageAddresses, type KnownPages } from './forms';

export type LinkRecord = {
  sourceRel: string;
  targetRel: string;
  kind: string;
  line: number;
  raw: string;
  resolved: boolean;
};

// Each scan is of one vault as its pages' addresses stood: once the notes or the collections
// change, links by address may lead elsewhere, so the next ask scans again.
let cached: { vault: string; known: KnownPages; links: LinkRecord[] } | null = null;
let scanning: { vault: string; known: KnownPages; ticket: number; done: Promise<LinkRecord[]> } | null = null;
let tickets = 0;

/// A link by site address that the scan found no page for counts as broken only where the
/// editor's marks call it so: under a route of the site, not a file, not a listing's page.
const keptAsBroken = (l: LinkRecord, known: KnownPages) => l.resolved || !l.raw.startsWith('/') || isBrokenSiteLink(l.raw, known);

/// The link index of a vault: the cached one unless `force`, else one scan shared by every caller
/// asking meanwhile. Rejects when the scan fails.
export function linkIndexFor(vault: string, force = false): Promise<LinkRecord[]> {
  const key = pathKey(vault);
  const known = knownPageAddresses();
  if (!force && cached?.vault === key && cached.known === known) return Promise.resolve(cached.links);
  if (scanning?.vault === key && scanning.known === known) return scanning.done;
  const ticket = ++tickets;
  const done = scanLinks(vault, known.pages).then(
    (answer) => {
      const links = (answer as unknown as LinkRecord[]).filter((l) => keptAsBroken(l, known));
      // A scan of a vault asked for later owns the cache; this older answer only goes to its callers.
      if (ticket === tickets) cached = { vault: key, known, links };
      if (scanning?.ticket === ticket) scanning = null;
      return links;
    },
    (error: unknown) => {
      if (scanning?.ticket === ticket) scanning = null;
      throw error;
    },
  );
  scanning = { vault: key, known, ticket, done };
  return done;
}

/// The cached index of this vault, or null when it is not loaded.
export function cachedLinkIndex(vault: string): LinkRecord[] | null {
  return cached?.vault === pathKey(vault) ? cached.links : null;
}

/// The unresolved links whose source is this vault-relative path.
export function unresolvedLinksFrom(links: readonly LinkRecord[], rel: string): LinkRecord[] {
  const key = relPathKey(rel);
  return links.filter((l) => !l.resolved && relPathKey(l.sourceRel) === key);
}

/// Forgets the cache and any scan in flight (a vault closed; tests).
export function resetLinkCache() {
  cached = null;
  scanning = null;
  tickets++;
}

export const loadLinks = linkIndexFor;
export const cachedLinks = cachedLinkIndex;

/// Empties the cache when a vault is opened and after each save: the index is stale then.
export const dropLinks = resetLinkCache;

const from = (links: readonly LinkRecord[], rel: string, resolved: boolean) => {
  const key = relPathKey(rel);
  return links.filter((l) => l.resolved === resolved && relPathKey(l.sourceRel) === key);
};

/// The resolved links written in the note, in scan order.
export const outgoingLinks = (links: readonly LinkRecord[], rel: string) => from(links, rel, true);

/// The unresolved links written in the note, in scan order.
export const brokenLinks = (links: readonly LinkRecord[], rel: string) => from(links, rel, false);

/// The resolved links that lead to the note, in scan order.
export function backlinks(links: readonly LinkRecord[], rel: string): LinkRecord[] {
  const key = relPathKey(rel);
  return links.filter((l) => l.resolved && relPathKey(l.targetRel) === key);
}
