// Reading YAML from a site into values with the core's bound on aliases. A few lines of aliases
// ("billion laughs") can stand for more values than memory holds, so a text's expansion is
// counted before it is turned into values, as the core counts it: one for every value, plus the
// bytes of every scalar and key, an alias counting all that its anchor stands for; at most four
// times the text's bytes and 1,024 more.
import { isAlias, isMap, isPair, isScalar, isSeq, parseDocument, visit, type Document, type Node, type YAMLError } from 'yaml';

/// The sentence a refused text answers, for every UI reader of YAML.
export const YAML_TOO_LARGE = 'Its aliases stand for far more than the text itself, so Wexa does not read it.';

const utf8 = new TextEncoder();

function budgetOf(text: string): number {
  return 4 * utf8.encode(text).length + 1024;
}

/// Whether `doc` (parsed from `text`) stands for no more than the core would read of it.
export function yamlWithinBudget(doc: Document, text: string): boolean {
  const budget = budgetOf(text);
  // What each node stands for, counted once: an alias costs what its anchor's node cost.
  const cost = new Map<unknown, number>();
  const open = new Set<unknown>();
  const measure = (node: unknown): number => {
    if (node === null || node === undefined) return 1;
    const known = cost.get(node);
    if (known !== undefined) return known;
    // A node met again while it is measured is an alias inside its own anchor: it never ends.
    if (open.has(node)) return Infinity;
    open.add(node);
    let n = 1;
    if (isAlias(node)) n = measure(node.resolve(doc));
    else if (isScalar(node)) n += utf8.encode(String(node.source ?? node.value ?? '')).length;
    else if (isMap(node) || isSeq(node)) {
      for (const item of node.items as unknown[]) {
        n += isPair(item) ? measure(item.key) + measure(item.value) : measure(item);
        if (n > budget) break;
      }
    }
    open.delete(node);
    cost.set(node, n);
    return n;
  };
  return measure(doc.contents as Node | null) <= budget;
}

/// The values of `doc` (parsed from `text`); throws an Error with YAML_TOO_LARGE when its
/// aliases stand for more than the budget.
export function yamlToJs(doc: Document, text: string): unknown {
  if (!yamlWithinBudget(doc, text)) throw new Error(YAML_TOO_LARGE);
  return doc.toJS({ maxAliasCount: -1 });
}

/// `text` parsed and turned into values: the parser's first error, or YAML_TOO_LARGE, thrown as
/// an Error.
export function parseYamlBounded(text: string): unknown {
  const doc = parseDocument(text);
  if (doc.errors.length > 0) throw doc.errors[0];
  return yamlToJs(doc, text);
}

// A scalar key written twice in one mapping of a document read without the check for it.
function repeatedYamlKey(doc: Document): string | null {
  let repeated: string | null = null;
  visit(doc, {
    Map(_key, map) {
      const seen = new Set<string>();
      for (const pair of map.items) {
        if (!isScalar(pair.key)) continue;
        const key = String(pair.key.value);
        if (seen.has(key)) {
          repeated = key;
          return visit.BREAK;
        }
        seen.add(key);
      }
    },
  });
  return repeated;
}

function repeatedKeyPhrase(text: string): string {
  const key = repeatedYamlKey(parseDocument(text, { uniqueKeys: false }));
  return `${key === null ? 'a key' : key} appears twice in one mapping`;
}

/// Why `doc`, parsed from `text`, is not one YAML document the site reads: null when it is,
/// "<key> appears twice in one mapping" for a repeated key, and an empty text for any other error.
export function yamlDocumentProblem(doc: Document, text: string): string | null {
  const error = doc.errors[0];
  if (!error) return null;
  return error.code === 'DUPLICATE_KEY' ? repeatedKeyPhrase(text) : '';
}

/// yamlDocumentProblem of `text` parsed.
export const yamlTextProblem = (text: string): string | null => yamlDocumentProblem(parseDocument(text), text);

/// `error`, met parsing `text`, for a sentence: "<key> appears twice in one mapping" for a
/// repeated key, else the first line of the parser's message.
export function yamlErrorPhrase(error: YAMLError, text: string): string {
  return error.code === 'DUPLICATE_KEY' ? repeatedKeyPhrase(text) : error.message.split('\n')[0].trim();
}
