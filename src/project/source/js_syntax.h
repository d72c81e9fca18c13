#pragma once
// Two small text functions of the component reading that the project analysis shares.
#include <cstddef>
#include <optional>
#include <string_view>

namespace wexa {

/// The text strictly between the first '{' at or after `pos` and the '}' that closes it, counting
/// every brace (braces inside strings and comments count too); nothing when either is missing.
std::optional<std::string_view> find_matching_brace(std::string_view text, std::size_t pos);

/// Not empty; first an ASCII letter, '_', '$' or a non-ASCII alphabetic character; then ASCII
/// letters, digits, '_', '$' or non-ASCII alphabetic or numeric characters. "ÄÖ" is one,
/// "aria-label" and "1abc" are not.
bool is_js_identifier(std::string_view text);

/// One character of an identifier run as `is_js_identifier` counts them, at `pos`; answers the
/// offset after it, or `pos` when the character there is not one.
std::size_t identifier_char_end(std::string_view text, std::size_t pos);

}  // namespace wexa
