/*
 * Steps through UTF-8 text one code point at a time and builds trimming, character tests and
 * first-letter upper-casing on that, with ICU supplying the Unicode properties. A malformed
 * sequence reads as a negative value, which the character tests refuse, so trimming stops at it
 * instead of removing it.
 */
#include "shell/unicode_chars.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace wexa {

// `pos` must be below the size, since the byte there is read unchecked.
CodePoint code_point_at(std::string_view text, std::size_t pos) {
  auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return {b, pos + 1};
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto i = static_cast<int32_t>(pos);
  UChar32 c;
  U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
  // U8_NEXT may have moved `i` over several bytes of a cut-off sequence; that offset is ignored so
  // that the bytes after the first are looked at again.
  if (c < 0) return {-1, pos + 1};
  return {c, static_cast<std::size_t>(i)};
}

bool is_white_space(int c) {
  if (c < 0) return false;
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(c);
}

bool is_alphabetic(int c) {
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool is_numeric(int c) {
  if (c < 0) return false;
  auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto cp = code_point_at(text, i);
    if (!is_white_space(cp.value)) break;
    i = cp.next;
  }
  return text.substr(i);
}

std::string_view trim_white_space_end(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto end = static_cast<int32_t>(text.size());
  while (end > 0) {
    auto b = s[end - 1];
    if (b < 0x80) {
      if (!is_white_space(b)) break;
      --end;
      continue;
    }
    // Steps back on a copy, so `end` moves only once the character proves to be white space. With
    // "a" before U+3000 it goes from 4 to 1.
    int32_t i = end;
    UChar32 c;
    U8_PREV(s, 0, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = i;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim_white_space(std::string_view text) {
  return trim_white_space_end(trim_white_space_start(text));
}

std::string upper_first(std::string_view piece) {
  if (piece.empty()) return {};
  auto cp = code_point_at(piece, 0);
  std::string out;
  if (cp.value < 0) {
    // Copied as it stands, because a trip through ICU would turn the byte into U+FFFD.
    out.assign(piece.substr(0, cp.next));
  } else {
    icu::UnicodeString one(static_cast<UChar32>(cp.value));
    // Works on a string because the result can be longer than one character.
    one.toUpper(icu::Locale::getRoot());
    one.toUTF8String(out);
  }
  out.append(piece.substr(cp.next));
  return out;
}

}  // namespace wexa
