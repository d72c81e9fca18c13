#pragma once
// Finding a run of bytes in text, the search's inner loop: it looks for each term in every note.
#include <cstddef>
#include <string_view>

namespace wexa {

/// The same answer as `text.find(term, from)`: the first place at or after `from` where `term`
/// starts, else npos. Sixteen places are tried at once by the term's first and last bytes, so a
/// common first letter does not stop the scan at every place it stands.
std::size_t find_bytes(std::string_view text, std::string_view term, std::size_t from = 0);

/// How many times `term` (not empty) stands in `text`, each counted after the last one's end.
std::size_t count_bytes(std::string_view text, std::string_view term);

/// How many bytes of `text` are `c`: the line feeds a search passes over, sixteen at a time.
std::size_t count_byte(std::string_view text, char c);

}  // namespace wexa
