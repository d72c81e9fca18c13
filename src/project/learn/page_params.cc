/*
 * Reads page scripts as text to find which collections they load and which entry field fills a
 * route parameter. For collections, each getCollection call is located and its first argument is
 * read as a quoted name or traced back to a quoted value bound earlier. For parameters, the
 * `params` objects are located first, then the key's value is taken from them and reduced to a
 * field after ".data.". Nothing is run or fully parsed, so an unclear form gives no result instead
 * of a guess.
 */
#include "project/learn/page_params.h"

#include <algorithm>

#include "project/source/js_syntax.h"
#include "project/source/object_literal.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

std::size_t skip_ascii_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_ascii_space(text[i])) ++i;
  return i;
}

bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// A quoted name at `i`: the text up to the next same quote, when not empty and without "${".
std::optional<std::string> quoted_name(std::string_view text, std::size_t i) {
  if (i >= text.size() || !is_quote(text[i])) return std::nullopt;
  // The next same quote closes the name; backslashes are not considered.
  auto close = text.find(text[i], i + 1);
  if (close == std::string_view::npos) return std::nullopt;
  auto name = text.substr(i + 1, close - i - 1);
  // A template with "${" has no fixed name, so it is refused.
  if (name.empty() || name.find("${") != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

// The quoted value bound to `ident` in `before`, searched from its last occurrence back.
std::optional<std::string> bound_name(std::string_view before, std::string_view ident) {
  // Going backwards finds the binding nearest to the call first. An occurrence without a quoted
  // value is passed over and an earlier one is tried.
  auto hits = find_identifier(before, ident);
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    std::size_t i = *it + ident.size();
    // Steps over the mark of an optional parameter, as in `collection?: T = "docs"`.
    if (i < before.size() && before[i] == '?') ++i;
    i = skip_ascii_space(before, i);
    if (i < before.size() && before[i] == ':') {
      // Skips a type annotation up to the `=` of the default value. Brackets are counted so that
      // the comma in `CollectionKey<Map<'a', 'b'>> = "docs"`, at depth 2, does not end the type.
      std::size_t depth = 0;
      for (++i; i < before.size(); ++i) {
        char c = before[i];
        // The arrow of a function type is taken as a pair; otherwise its `=` would look like a
        // default value and its `>` would close a bracket.
        if (c == '=' && i + 1 < before.size() && before[i + 1] == '>') {
          ++i;
          continue;
        }
        if (depth == 0 && (c == ',' || c == ')' || c == '=')) break;
        if (c == '(' || c == '[' || c == '{' || c == '<') ++depth;
        else if ((c == ')' || c == ']' || c == '}' || c == '>') && depth > 0) --depth;
      }
    }
    if (i >= before.size() || before[i] != '=') continue;
    // Excludes comparisons and arrow functions, which also begin with `=`.
    if (i + 1 < before.size() && (before[i + 1] == '=' || before[i + 1] == '>')) continue;
    if (auto name = quoted_name(before, skip_ascii_space(before, i + 1))) return name;
  }
  return std::nullopt;
}

std::optional<std::string> collection_of_call(std::string_view script, std::size_t at) {
  // 13 is the length of "getCollection".
  std::size_t i = skip_ascii_space(script, at + 13);
  if (i < script.size() && script[i] == '<') {
    std::size_t open = 0;
    for (; i < script.size(); ++i) {
      if (script[i] == '<') ++open;
      else if (script[i] == '>') {
        // At depth 1 this bracket closes the outermost list. In `<Array<number>>` the first `>`
        // lowers the depth from 2 to 1 and the second ends the loop.
        if (open <= 1) break;
        --open;
      }
    }
    if (i >= script.size()) return std::nullopt;
    i = skip_ascii_space(script, i + 1);
  }
  if (i >= script.size() || script[i] != '(') return std::nullopt;
  i = skip_ascii_space(script, i + 1);
  if (i < script.size() && is_quote(script[i])) return quoted_name(script, i);
  std::size_t end = i;
  while (end < script.size() && is_identifier_byte(script[end])) ++end;
  if (end == i) return std::nullopt;
  auto after = skip_ascii_space(script, end);
  // The identifier must be the whole argument. In `getCollection(a.b)` a dot follows it, and the
  // value could not be known from `a` alone.
  if (after >= script.size() || (script[after] != ')' && script[after] != ',')) return std::nullopt;
  // Passes just the text before the argument, so a binding further down is not seen.
  return bound_name(script.substr(0, i), script.substr(i, end - i));
}

// The inside of each `params: {...}` object, in order.
std::vector<std::string_view> params_objects(std::string_view script) {
  // The results are views, so the script must outlive them.
  std::vector<std::string_view> found;
  std::size_t from = 0;
  // The loop does not change `from` itself; it relies on find_next_identifier to move it past each
  // hit, also when a `continue` skips the rest.
  for (auto at = find_next_identifier(script, "params", from); at != std::string_view::npos;
       at = find_next_identifier(script, "params", from)) {
    // 6 is the length of "params".
    auto i = skip_ascii_space(script, at + 6);
    if (i >= script.size() || script[i] != ':') continue;
    i = skip_ascii_space(script, i + 1);
    if (i >= script.size() || script[i] != '{') continue;
    if (auto inner = find_matching_brace(script, i)) found.push_back(*inner);
  }
  return found;
}

}  // namespace

std::vector<std::string> collect_collection_names(std::string_view script) {
  std::vector<std::string> names;
  std::size_t from = 0;
  for (auto at = find_next_identifier(script, "getCollection", from); at != std::string_view::npos;
       at = find_next_identifier(script, "getCollection", from)) {
    auto name = collection_of_call(script, at);
    if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(*name);
  }
  return names;
}

bool has_data_member(std::string_view text, std::string_view name) {
  // Six bytes must precede the name to hold ".data."; testing that first keeps the unsigned
  // subtraction from wrapping.
  for (auto at : find_identifier(text, name))
    if (at >= 6 && text.substr(at - 6, 6) == ".data.") return true;
  return false;
}

std::optional<std::string> first_data_member(std::string_view text, std::initializer_list<std::string_view> names) {
  for (auto name : names)
    if (has_data_member(text, name)) return std::string(name);
  return std::nullopt;
}

// The caller passes text already in lower case; the names are lowered here for the search and
// returned in their own spelling. On a tie the earlier name in the list stays, since a later one
// must start strictly before it.
std::optional<std::string> earliest_mention(std::string_view lower_text, const std::vector<std::string>& names) {
  std::optional<std::string> best;
  std::size_t best_at = std::string_view::npos;
  for (const auto& name : names) {
    std::string lower = name;
    for (auto& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto at = find_text(lower_text, lower);
    if (at != std::string_view::npos && (!best || at < best_at)) {
      best = name;
      best_at = at;
    }
  }
  return best;
}

std::optional<std::string> params_value(std::string_view script, std::string_view key) {
  for (auto inner : params_objects(script)) {
    auto value = find_property(inner, key);
    // An object without the key is skipped, so a later `params` object can still supply it.
    if (!value) continue;
    auto text = trim_white_space(*value);
    if (is_js_identifier(text)) {
      // Follows a name to its constant: with `const slug = entry.data.permalink` and `params: {
      // slug }` the result is the initializer. Without such a constant the name itself is
      // returned.
      if (auto init = const_initializer(script, text)) return std::string(*init);
    }
    return std::string(text);
  }
  return std::nullopt;
}

std::optional<std::string> slug_field_from_params(std::string_view script, std::string_view param) {
  auto value = params_value(script, param);
  if (!value) return std::nullopt;
  std::string_view v = *value;
  // Takes the leading run of names and dots. `post.data.slug || post.id` gives the chain
  // "post.data.slug" and the rest "|| post.id".
  std::size_t end = 0;
  while (end < v.size() && (is_identifier_byte(v[end]) || v[end] == '.')) ++end;
  auto chain = v.substr(0, end);
  auto rest = trim_white_space_start(v.substr(end));
  // Anything but a fallback means that the field is changed before use.
  // `post.data.slug.toLowerCase()` leaves "()" and is refused.
  if (!rest.empty() && !rest.starts_with("||") && !rest.starts_with("??")) return std::nullopt;
  auto data = chain.rfind(".data.");
  if (data == std::string_view::npos) return std::nullopt;
  auto field = chain.substr(data + 6);
  // Refuses deeper paths: "post.data.meta.slug" leaves "meta.slug", which is not a single
  // identifier.
  if (!is_js_identifier(field)) return std::nullopt;
  return std::string(field);
}

bool params_mention_file_path(std::string_view script) {
  for (auto inner : params_objects(script))
    if (!find_identifier(inner, "filePath").empty()) return true;
  return false;
}

}  // namespace wexa
