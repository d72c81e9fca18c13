#pragma once
// The few Unicode character tests the text scanners need, over UTF-8 text. Every rule of the
// scanners that tests a single character tests an ASCII one; these cover the rest: White_Space
// trimming, identifier letters and digits beyond ASCII, and the upper-casing of a name piece.
#include <string>
#include <string_view>

namespace wexa {

/// The text without Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

/// The code point at `pos` and the offset just after it; an invalid sequence reads as -1 and
/// advances by one byte, so a loop over any bytes ends.
struct CodePoint {
  int value;
  std::size_t next;
};
CodePoint code_point_at(std::string_view text, std::size_t pos);

/// Unicode White_Space.
bool is_white_space(int c);
/// Unicode Alphabetic; for non-ASCII identifier letters.
bool is_alphabetic(int c);
/// General category Nd, Nl or No; for non-ASCII identifier digits.
bool is_numeric(int c);

/// The piece with its first character upper-cased by the full mapping (ß becomes SS), the rest
/// unchanged.
std::string upper_first(std::string_view piece);

}  // namespace wexa
