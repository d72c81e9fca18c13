// Edits of a JSON file's text that touch only the value they set or the entry they add, written
// in the style of their neighbours: an object or list written on one line gets its new value on
// that line, one written over lines gets it on lines of its own at the neighbours' indentation.
// Everything else in the text, escapes and spacing included, stays as it was.

import { applyEdits, findNodeAtLocation, modify, parseTree, type JSONPath, type Node as JsonNode } from 'jsonc-parser';

type Style = { oneLine: boolean; pad: boolean; colon: string; comma: string };

const nodeText = (text: string, node: JsonNode) => text.slice(node.offset, node.offset + node.length);
const eolOf = (text: string) => (text.includes('\r\n') ? '\r\n' : '\n');

/// The blanks that begin the line holding `offset`.
function lineIndentAt(text: string, offset: number): string {
  const start = text.lastIndexOf('\n', offset - 1) + 1;
  return /^[ \t]*/.exec(text.slice(start))![0];
}

function styleOf(text: string, container: JsonNode): Style {
  const own = nodeText(text, container);
  // Without a comma or colon to follow, the one follows the other; with neither, a blank after each.
  const colon = /"[ \t]*:[ \t]/.test(own) || !/"[ \t]*:/.test(own) ? ': ' : ':';
  return {
    oneLine: !own.includes('\n'),
    pad: /^[{[][ \t]/.test(own),
    colon,
    comma: own.includes(',') ? (/,[ \t]/.test(own) ? ', ' : ',') : colon === ': ' ? ', ' : ',',
  };
}

function printOneLine(value: unknown, style: Style): string {
  if (Array.isArray(value)) return `[${value.map((v) => printOneLine(v, style)).join(style.comma)}]`;
  if (value !== null && typeof value === 'object') {
    const members = Object.entries(value).map(([k, v]) => `${JSON.stringify(k)}${style.colon}${printOneLine(v, style)}`);
    if (members.length === 0) return '{}';
    const pad = style.pad ? ' ' : '';
    return `{${pad}${members.join(style.comma)}${pad}}`;
  }
  return JSON.stringify(value);
}

/// `value` printed to stand where a line begins with `indent`, in `style`.
function printValue(value: unknown, style: Style, unit: string, indent: string, eol: string): string {
  if (style.oneLine) return printOneLine(value, style);
  return JSON.stringify(value, null, unit).split('\n').join(eol + indent);
}

function rootAt(text: string, path: JSONPath): JsonNode | undefined {
  const tree = parseTree(text);
  if (!tree) return undefined;
  return path.length === 0 ? tree : findNodeAtLocation(tree, path);
}

/// The text with the text `inserted` after the last child of `container`, parted from it as its
/// children are parted from each other.
function appendAfterLast(text: string, container: JsonNode, inserted: (style: Style, indent: string) => string): string {
  const children = container.children!;
  const last = children[children.length - 1];
  const style = styleOf(text, container);
  const eol = eolOf(text);
  let separator: string;
  if (children.length > 1) {
    const before = children[children.length - 2];
    separator = text.slice(before.offset + before.length, last.offset);
  } else if (style.oneLine) separator = style.comma;
  else separator = ',' + eol + lineIndentAt(text, last.offset);
  const at = last.offset + last.length;
  return text.slice(0, at) + separator + inserted(style, lineIndentAt(text, last.offset)) + text.slice(at);
}

// An empty object or list has no neighbour to follow: the library's own formatting places it.
function viaLibrary(text: string, path: JSONPath, value: unknown, unit: string): string {
  const formattingOptions = { insertSpaces: unit !== '\t', tabSize: unit === '\t' ? 1 : unit.length, eol: eolOf(text) };
  return applyEdits(text, modify(text, path, value, { formattingOptions }));
}

/// The text with the member `key` of the object at `path` set to `value`: its value replaced
/// where it has one, else a new last member.
export function setJsonMember(text: string, path: JSONPath, key: string, value: unknown, unit: string): string {
  const object = rootAt(text, path);
  if (object?.type !== 'object') return viaLibrary(text, [...path, key], value, unit);
  const eol = eolOf(text);
  const member = object.children?.find((p) => p.children?.[0]?.value === key);
  const old = member?.children?.[1];
  if (member && old) {
    // The new value is laid out as the old one was: on one line where that was, else on lines
    // of their own at the indentation of the member's line.
    const own = old.children && old.children.length > 0 ? old : object;
    const style = { ...styleOf(text, own), oneLine: !nodeText(text, old).includes('\n') };
    const printed = printValue(value, style, unit, lineIndentAt(text, member.offset), eol);
    return text.slice(0, old.offset) + printed + text.slice(old.offset + old.length);
  }
  if (!object.children || object.children.length === 0) return viaLibrary(text, [...path, key], value, unit);
  return appendAfterLast(text, object, (s, indent) => `${JSON.stringify(key)}${s.colon}${printValue(value, s, unit, indent, eol)}`);
}

/// The text with `value` appended to the list at `path`.
export function appendJsonItem(text: string, path: JSONPath, value: unknown, unit: string): string {
  const list = rootAt(text, path);
  if (list?.type !== 'array' || !list.children || list.children.length === 0) return viaLibrary(text, [...path, -1], value, unit);
  const eol = eolOf(text);
  const last = list.children[list.children.length - 1];
  // A new item is written as the last one is: on one line when it is.
  const itemStyle = last.type === 'object' || last.type === 'array' ? styleOf(text, last) : styleOf(text, list);
  return appendAfterLast(text, list, (_s, indent) => printValue(value, itemStyle, unit, indent, eol));
}
