/*
 * Decides from names alone which files count as images, reading the extension of a path and
 * matching it against the allowed list.
 */
#include "media/new_image.h"

#include <algorithm>

#include "shell/text_helpers.h"

namespace wexa {

// The match is exact, so the extension must come lower-cased and without its dot, as
// file_extension gives it.
bool is_image_extension(std::string_view ext) { return std::ranges::find(kImageExtensions, ext) != std::end(kImageExtensions); }

std::string file_extension(std::string_view path) {
  // Cutting at the slash first keeps a folder's dot out: "a.b/photo" has no extension.
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "";
  std::string ext(name.substr(dot + 1));
  if (!is_valid_utf8(ext)) return "";
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

}  // namespace wexa
