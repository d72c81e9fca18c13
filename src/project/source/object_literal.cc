/*
 * Reads pieces of JavaScript object text by scanning, without evaluating it. One small state
 * machine follows quotes and bracket depth, and the comma, colon and closing-bracket scanners each
 * look at a byte before feeding it in. Property lookup builds on the comma and colon scanners.
 * Results are views into the caller's text, so that text must outlive them.
 */
#include "project/source/object_literal.h"

#include <algorithm>

#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// Tracks quoted text and bracket depth over a left-to-right scan.
struct Depth {
  // When true, a backslash inside quotes hides the next byte, so "\'" does not end the text. The
  // colon scan turns this off.
  bool escapes;
  char quote = 0;
  std::size_t depth = 0;

  // Feeds the byte at `i`; answers the offset of the next byte to feed. A byte that is neither
  // quoted nor a bracket leaves the state alone, so the caller may act on it.
  std::size_t feed(std::string_view text, std::size_t i) {
    char c = text[i];
    if (quote) {
      // May step past the end when the backslash is the last byte, so callers must loop on `i <
      // text.size()`.
      if (escapes && c == '\\') return i + 2;
      if (c == quote) quote = 0;
      return i + 1;
    }
    if (is_quote(c)) quote = c;
    else if (c == '(' || c == '[' || c == '{') ++depth;
    else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    return i + 1;
  }
};

}  // namespace

std::vector<std::string_view> split_top_level_commas(std::string_view text) {
  std::vector<std::string_view> pieces;
  Depth d{true};
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!d.quote && d.depth == 0 && text[i] == ',') {
      pieces.push_back(text.substr(start, i - start));
      // The comma is stepped over without being fed; it would not change the state anyway.
      start = ++i;
      continue;
    }
    i = d.feed(text, i);
  }
  pieces.push_back(text.substr(std::min(start, text.size())));
  return pieces;
}

std::optional<std::size_t> top_level_colon(std::string_view text) {
  Depth d{false};
  for (std::size_t i = 0; i < text.size();) {
    if (!d.quote && d.depth == 0 && text[i] == ':') return i;
    i = d.feed(text, i);
  }
  return std::nullopt;
}

std::optional<std::string_view> find_property(std::string_view inner, std::string_view key) {
  // The first matching property wins. For "url: f({ a: 1 })" the inner "a" is not found, because
  // its colon lies at depth 2 and the whole text is one piece.
  for (auto piece : split_top_level_commas(inner)) {
    piece = trim_white_space(piece);
    if (piece.starts_with("...")) continue;
    auto colon = top_level_colon(piece);
    auto key_part = trim_white_space(colon ? piece.substr(0, *colon) : piece);
    while (!key_part.empty() && (key_part.front() == '"' || key_part.front() == '\'')) key_part.remove_prefix(1);
    while (!key_part.empty() && (key_part.back() == '"' || key_part.back() == '\'')) key_part.remove_suffix(1);
    if (key_part != key) continue;
    return colon ? trim_white_space(piece.substr(*colon + 1)) : piece;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_closing_bracket(std::string_view text, std::size_t start) {
  Depth d{true};
  for (std::size_t i = start; i < text.size();) {
    char c = text[i];
    // Tested before feeding, while the depth still counts the bracket being closed. Starting on
    // the opener gives depth 1 here, and starting just inside it gives 0; "<= 1" accepts both, so
    // "a)" from 0 answers 2.
    if (!d.quote && (c == ')' || c == ']' || c == '}') && d.depth <= 1) return i + 1;
    i = d.feed(text, i);
  }
  return std::nullopt;
}

std::optional<std::string_view> string_literal_value(std::string_view text) {
  text = trim_white_space(text);
  // The length test keeps a lone quote from serving as both its own opener and closer.
  if (text.size() < 2 || !is_quote(text.front()) || text.back() != text.front()) return std::nullopt;
  auto inside = text.substr(1, text.size() - 2);
  // Backslashes are not interpreted, so an escaped quote also rejects the text.
  if (inside.find(text.front()) != std::string_view::npos) return std::nullopt;
  if (text.find("${") != std::string_view::npos) return std::nullopt;
  return inside;
}

std::optional<std::string_view> const_initializer(std::string_view text, std::string_view name) {
  std::size_t from = 0;
  // Each `continue` relies on `find_next_identifier` having moved `from` onward, or the same
  // occurrence would come up again.
  for (auto at = find_next_identifier(text, name, from); at != std::string_view::npos;
       at = find_next_identifier(text, name, from)) {
    auto before = trim_white_space_end(text.substr(0, at));
    if (!before.ends_with("const") && !before.ends_with("let") && !before.ends_with("var")) continue;
    std::size_t i = at + name.size();
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    if (i >= text.size() || text[i] != '=') continue;
    // Rules out "==" and "=>", which also begin with '='.
    if (i + 1 < text.size() && (text[i + 1] == '=' || text[i + 1] == '>')) continue;
    auto value = text.substr(i + 1);
    value = value.substr(0, value.find_first_of("\n;"));
    return trim_white_space(value);
  }
  return std::nullopt;
}

bool contains_any_char(std::string_view text, std::string_view chars) {
  // Whole code points are compared, not bytes: "ß" and "ö" share their first UTF-8 byte and would
  // otherwise match each other.
  std::vector<int> set;
  for (std::size_t i = 0; i < chars.size();) {
    auto cp = code_point_at(chars, i);
    set.push_back(cp.value);
    i = cp.next;
  }
  for (std::size_t i = 0; i < text.size();) {
    auto cp = code_point_at(text, i);
    // Negative values never match, even when `chars` yields one as well.
    if (cp.value >= 0 && std::find(set.begin(), set.end(), cp.value) != set.end()) return true;
    i = cp.next;
  }
  return false;
}

std::optional<std::size_t> template_marker_position(std::string_view text) {
  auto at = text.find("${");
  // Without this test the optional would hold npos and look like a real offset.
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

}  // namespace wexa
