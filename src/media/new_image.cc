#include "media/new_image.h"

#include <algorithm>
#include <filesystem>

#include "shell/file_names.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"

namespace wexa {

bool is_image_extension(std::string_view ext) { return std::ranges::find(kImageExtensions, ext) != std::end(kImageExtensions); }

std::string file_extension(std::string_view path) {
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

std::expected<std::string, std::string> store_new_image(std::string_view vault, std::string_view rel_dir,
                                                        std::string_view file_name, std::string_view bytes) {
  auto root = resolve_project_path(vault);
  if (!root) return std::unexpected(root.error());
  auto folder = join_folder_path(*root, rel_dir);
  if (!folder) return std::unexpected(folder.error());
  // A link inside the project may point out of it: the folder is confined before anything is made.
  auto confined = confine_new_path(*root, *folder);
  if (!confined) return std::unexpected(confined.error());
  return write_unique_file(*confined, file_name, bytes);
}

}  // namespace wexa
