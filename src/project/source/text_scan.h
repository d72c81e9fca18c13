#pragma once
// Text helpers the Astro source analysis shares: comment removal and whole-identifier search.
// Both work on the bytes of UTF-8 text; every byte they test is ASCII, so no character is split.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// An identifier character for the whole-word searches: ASCII letter, digit, '_' or '$'. Every
/// other byte, each byte of a non-ASCII character included, is not one.
inline constexpr auto kIdentifierBytes = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  return t;
}();

inline bool is_identifier_byte(char c) { return kIdentifierBytes[static_cast<unsigned char>(c)]; }

/// An identifier start: ASCII letter, '_' or '$'.
inline bool is_identifier_start_byte(char c) {
  return is_identifier_byte(c) && !(c >= '0' && c <= '9');
}

/// ASCII white space as the scanners use it: space, tab, line feed, form feed, carriage return.
inline bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

/// The first occurrence of `needle` in `text` at or after `from`, or npos. The library search
/// compares at every byte equal to the needle's first, which is slow for words that begin with
/// common letters; memmem skips ahead.
std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from = 0);

/// The text with its JavaScript (`//`, `/* */`) and HTML (`<!-- -->`) comments removed. Only
/// quote state is tracked: a quote opens a literal that only the same quote closes, so an
/// apostrophe in running text hides the comments after it. An unclosed comment drops the rest.
std::string strip_comments(std::string_view text);

/// The first whole-identifier occurrence of `word` at or after `from`, or npos. Resuming at the
/// offset after an occurrence (counted or not) gives the occurrences `find_identifier` lists.
std::size_t find_next_identifier(std::string_view text, std::string_view word, std::size_t& from);

/// Start offsets of `word` where the bytes on both sides are not identifier characters, in
/// ascending order. The search resumes after each occurrence, so occurrences never overlap.
std::vector<std::size_t> find_identifier(std::string_view text, std::string_view word);

}  // namespace wexa
