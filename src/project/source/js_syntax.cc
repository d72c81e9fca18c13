/*
 * Matches braces and recognizes identifiers in JavaScript text without parsing it. ASCII bytes are
 * judged directly, and other characters are decoded and judged by their Unicode class. The
 * whole-text identifier check steps through `identifier_char_end`, so both agree on what may
 * follow the first character.
 */
#include "project/source/js_syntax.h"

#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {

std::optional<std::string_view> find_matching_brace(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  auto open = text.find('{', pos);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}') {
      // The scan starts on the opening brace, so depth is at least 1 whenever a '}' is met and
      // cannot wrap below zero.
      if (--depth == 0) return text.substr(open + 1, i - open - 1);
    }
  }
  return std::nullopt;
}

std::size_t identifier_char_end(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return pos;
  char b = text[pos];
  if (static_cast<unsigned char>(b) < 0x80) return is_identifier_byte(b) ? pos + 1 : pos;
  auto cp = code_point_at(text, pos);
  return (is_alphabetic(cp.value) || is_numeric(cp.value)) ? cp.next : pos;
}

bool is_js_identifier(std::string_view text) {
  if (text.empty()) return false;
  char b = text[0];
  std::size_t i;
  if (static_cast<unsigned char>(b) < 0x80) {
    if (!is_identifier_start_byte(b)) return false;
    i = 1;
  } else {
    auto cp = code_point_at(text, 0);
    if (!is_alphabetic(cp.value)) return false;
    i = cp.next;
  }
  while (i < text.size()) {
    auto next = identifier_char_end(text, i);
    // An unmoved offset means the character is not allowed, as with the '-' of "aria-label".
    if (next == i) return false;
    i = next;
  }
  return true;
}

}  // namespace wexa
