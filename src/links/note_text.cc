/*
 * Fetches a bounded piece of a note and cleans its encoding, passing a failed read on as nullopt.
 */
#include "links/note_text.h"

#include "shell/text_helpers.h"
#include "vault/note_io.h"

namespace wexa {

std::optional<std::string> read_note_head(const std::filesystem::path& vault, const std::filesystem::path& path,
                                          std::size_t limit) {
  auto bytes = read_walked_path(vault, path, limit);
  if (!bytes) return std::nullopt;
  std::string text = utf8_lossy(*bytes);
  // U+FEFF takes three bytes in UTF-8.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

}  // namespace wexa
