/*
 * Finds the source text behind an imported name. trace_export looks in the module itself and then
 * follows its re-exports, using imported_function_text as the test of whether a script defines the
 * name. That function returns the declaration together with the local functions it calls, so a
 * collection read in a helper is seen too. is_discarded_call stands apart and tells calls made for
 * their effect from calls whose result is used.
 */
#include "project/resolve/exports.h"

#include <set>

#include "project/resolve/module_path.h"
#include "project/source/js_syntax.h"
#include "project/source/object_literal.h"
#include "project/source/script_scan.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

std::size_t skip_ascii_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_ascii_space(text[i])) ++i;
  return i;
}

struct ReExport {
  std::string specifier;
  std::string name;
};

// Lists where `wanted` may come from, with the name to look for there: for `b`, `export { a as b }
// from './m'` gives './m' and `a`. A star export keeps the name. An export list without `from` is
// local and gives nothing.
std::vector<ReExport> collect_re_exports(std::string_view script, std::string_view wanted) {
  std::vector<ReExport> found;
  std::size_t from = 0;
  for (auto at = find_next_identifier(script, "export", from); at != std::string_view::npos;
       at = find_next_identifier(script, "export", from)) {
    auto i = skip_ascii_space(script, at + 6);
    if (i >= script.size()) continue;
    std::string look_for;
    if (script[i] == '{') {
      auto close = script.find('}', i + 1);
      if (close == std::string_view::npos) continue;
      for (auto item : split_top_level_commas(script.substr(i + 1, close - i - 1))) {
        item = trim_white_space(item);
        while (item.starts_with("type ")) item = trim_white_space(item.substr(5));
        std::string_view inner = item, exported = item;
        if (auto as = item.find(" as "); as != std::string_view::npos) {
          inner = trim_white_space(item.substr(0, as));
          exported = trim_white_space(item.substr(as + 4));
        }
        if (exported == wanted && !inner.empty()) look_for = inner;
      }
      if (look_for.empty()) continue;
      i = skip_ascii_space(script, close + 1);
    } else if (script[i] == '*') {
      i = skip_ascii_space(script, i + 1);
      // `export * as ns` exports one namespace object, not the wanted name itself.
      if (script.substr(i).starts_with("as")) continue;
      look_for = wanted;
    } else {
      continue;
    }
    if (!script.substr(i).starts_with("from")) continue;
    i = skip_ascii_space(script, i + 4);
    if (i >= script.size() || (script[i] != '"' && script[i] != '\'')) continue;
    auto end = script.find(script[i], i + 1);
    if (end == std::string_view::npos) continue;
    found.push_back({std::string(script.substr(i + 1, end - i - 1)), std::move(look_for)});
    // The search resumes after the closing quote, so nothing inside the module path is taken for
    // another export.
    from = end + 1;
  }
  return found;
}

// Adds the block before its callees, so the function itself comes first in the list. `visited`
// stops recursion between functions and repeated lookups; the depth limit allows four levels of
// callees below the starting block.
void collect_function_texts(std::string_view script, std::string_view block, int depth,
                            std::set<std::string>& visited, std::vector<std::string>& out) {
  out.emplace_back(block);
  if (depth > 3) return;
  for (const auto& name : called_identifiers(block)) {
    // A dotted call is a member of some object and has no declaration of its own to find.
    if (name.find('.') != std::string::npos || visited.count(name)) continue;
    visited.insert(name);
    if (auto inner = find_declaration(script, name)) collect_function_texts(script, *inner, depth + 1, visited, out);
  }
}

}  // namespace

// The module's own declaration wins over its re-exports, which are tried in source order until one
// succeeds. Started at depth 0, it follows at most two re-export steps, so modules that re-export
// each other cannot loop forever. The result carries the script of the module where the name was
// found.
std::optional<TracedExport> trace_export(const std::filesystem::path& module, std::string_view text,
                                         std::string_view name, const ResolutionContext& context, int depth) {
  auto script = astro_script(module.string(), text);
  if (!imported_function_text(script, name).empty()) return TracedExport{std::move(script), std::string(name)};
  if (depth > 1 || !module.has_parent_path()) return std::nullopt;
  auto folder = module.parent_path();
  for (const auto& re : collect_re_exports(script, name)) {
    auto file = resolve_module_path(re.specifier, folder, context);
    if (!file) continue;
    const std::string* next = context.files.read_limited(*file);
    if (!next) continue;
    if (auto traced = trace_export(*file, *next, re.name, context, depth + 1)) return traced;
  }
  return std::nullopt;
}

// Returns an empty list when the script does not declare the name, which trace_export takes as the
// sign to look further.
std::vector<std::string> imported_function_text(std::string_view script, std::string_view name) {
  std::string wanted(name);
  if (name == "default") {
    if (auto decl = find_declaration(script, "default")) {
      // `export default load;` is reduced to `load`, so the declaration of `load` is read instead
      // of the export line. `export default` has 14 characters. An inline function is no
      // identifier and stays under `default`.
      auto rest = trim_white_space(*decl);
      while (rest.starts_with("export default")) rest = trim_white_space(rest.substr(14));
      while (rest.ends_with(';')) rest.remove_suffix(1);
      rest = trim_white_space(rest);
      if (is_js_identifier(rest)) wanted = rest;
    }
  }
  auto block = find_declaration(script, wanted);
  if (!block) return {};
  std::vector<std::string> out;
  // The starting name is marked first, so a recursive function is not added twice.
  std::set<std::string> visited{wanted};
  collect_function_texts(script, *block, 0, visited, out);
  return out;
}

// True when at least one call is found and each one stands as its own statement. `await init();`
// is discarded; `const x = await init();` is not, and one such use makes the answer false.
bool is_discarded_call(std::string_view text, std::string_view name) {
  auto dot = name.rfind('.');
  auto last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  bool any = false;
  std::size_t from = 0;
  for (auto at = find_next_identifier(text, last, from); at != std::string_view::npos;
       at = find_next_identifier(text, last, from)) {
    std::size_t end = at + last.size();
    // For `ns.load` the search is for `load`, and the full name is then compared backwards. A
    // match too near the start has no room for it, and the subtraction would wrap.
    if (end < name.size()) continue;
    std::size_t start = end - name.size();
    if (text.substr(start, name.size()) != name) continue;
    // A longer identifier or chain, such as `my.ns.load`, is a different name.
    if (start > 0 && (is_identifier_byte(text[start - 1]) || text[start - 1] == '.')) continue;
    auto paren = skip_ascii_space(text, end);
    if (paren >= text.size() || text[paren] != '(') continue;
    any = true;

    std::size_t back = start;
    while (back > 0 && is_ascii_space(text[back - 1])) --back;
    // At 5 the word opens the text and there is no byte before it to read. Otherwise that byte
    // must not continue an identifier, as in `myawait`.
    if (text.substr(0, back).ends_with("await") && (back == 5 || !is_identifier_byte(text[back - 6]))) {
      back -= 5;
      while (back > 0 && is_ascii_space(text[back - 1])) --back;
    }
    bool starts = back == 0 || text[back - 1] == ';' || text[back - 1] == '{' || text[back - 1] == '}';

    auto close = find_closing_bracket(text, paren);
    if (!close) return false;
    // Line breaks are not skipped here, because one directly after the call counts as its end.
    auto after = *close;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
    bool ends = after >= text.size() || text[after] == '\n' || text[after] == '\r' || text[after] == ';' ||
                text[after] == '}';
    if (!starts || !ends) return false;
  }
  return any;
}

}  // namespace wexa
