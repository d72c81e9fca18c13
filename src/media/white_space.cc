/*
 * Walks the text one code point at a time and stops at the first match.
 */
#include "media/white_space.h"

namespace wexa {

bool has_space_or_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto [c, next] = code_point_at(text, i);
    if (c < 32 || (c >= 127 && c <= 159) || is_white_space(c)) return true;
    i = next;
  }
  return false;
}

}  // namespace wexa
