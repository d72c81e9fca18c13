#pragma once
// Scanners over the text of object literals and bindings, for reading constants without
// running them. Quoted text runs from a '"', '\'' or '`' to the next same quote; "([{" raise the
// depth and ")]}" lower it, never below zero, without matching bracket kinds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// The pieces between the commas at depth zero outside quoted text, untrimmed; the piece after
/// the last comma is always there, even when empty.
std::vector<std::string_view> split_top_level_commas(std::string_view text);

/// The first ':' at depth zero outside quoted text (a backslash does not escape here).
std::optional<std::size_t> top_level_colon(std::string_view text);

/// The value text of `key` among the inner text's properties: after its top-level colon, or the
/// piece itself for a shorthand; quotes around keys are ignored and spreads skipped.
std::optional<std::string_view> find_property(std::string_view inner, std::string_view key);

/// The offset just after the ')', ']' or '}' that ends the bracketed text opened at `start`: the
/// first closer met at depth zero or one. Nothing when the text ends first.
std::optional<std::size_t> find_closing_bracket(std::string_view text, std::size_t start);

/// The inside of a plain quoted string, taken literally: no further copy of its quote and no
/// "${" anywhere; nothing otherwise.
std::optional<std::string_view> string_literal_value(std::string_view text);

/// The initializer of a `const`, `let` or `var` binding of `name`: the trimmed text after its
/// '=' up to the line's end or ';'. Nothing when no binding is found.
std::optional<std::string_view> const_initializer(std::string_view text, std::string_view name);

/// Whether any character of `text` is one of the characters of `chars` (at most eight).
bool contains_any_char(std::string_view text, std::string_view chars);

/// The offset of the first "${", or nothing.
std::optional<std::size_t> template_marker_position(std::string_view text);

}  // namespace wexa
