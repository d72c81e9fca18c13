#include "vault/data_files.h"

#include <array>
#include <string>

#include "shell/atomic_write.h"
#include "shell/file_names.h"
#include "shell/path_keys.h"
#include "vault/beneath.h"
#include "vault/gate.h"
#include "vault/note_io.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr std::array kReadable = {"json"sv, "yaml"sv, "yml"sv, "toml"sv, "base"sv, "txt"sv, "md"sv};
constexpr std::array kWritable = {"json"sv, "yaml"sv, "yml"sv};

// The ASCII-lower-cased text after the last '.' of the last part; "" without one (a leading
// '.' does not start an extension).
std::string extension_of(std::string_view rel_path) {
  while (!rel_path.empty() && (rel_path.back() == '/' || rel_path.back() == '\\')) rel_path.remove_suffix(1);
  auto cut = rel_path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? rel_path : rel_path.substr(cut + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

template <std::size_t N>
bool allowed(std::string_view rel_path, const std::array<std::string_view, N>& list) {
  auto ext = extension_of(rel_path);
  for (auto e : list)
    if (e == ext) return true;
  return false;
}

}  // namespace

Result read_data_file(std::string_view vault, std::string_view rel_path) {
  if (rel_path.find("..") != std::string_view::npos) return fail("invalid path");
  if (!allowed(rel_path, kReadable)) return fail("file type not allowed");
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  auto joined = join_folder_path(*root, rel_path);
  if (!joined) return fail(joined.error());
  auto target = canonical_path(*joined);
  if (!target) return fail("file not found: " + std::string(rel_path) + " (" + target.error() + ")");
  if (!is_same_or_under(*target, *root)) return fail("path escapes vault");
  auto text = read_note_text_beneath(*target);
  if (!text) return fail(text.error());
  return json(std::move(*text));
}

Result write_data_file(std::string_view vault, std::string_view rel_path, std::string_view content) {
  if (rel_path.find("..") != std::string_view::npos) return fail("invalid path");
  if (!allowed(rel_path, kWritable)) return fail("file type not allowed");
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  auto joined = join_folder_path(*root, rel_path);
  if (!joined) return fail(joined.error());
  // Every link on the way is followed, the last part's too, and the result checked inside the
  // vault: the write goes where the link points, never out of the vault.
  auto target = confine_new_path(*root, *joined);
  if (!target) return fail(target.error());
  // A data-file name that links to a script must not become a way to write the script.
  if (!allowed(target->native(), kWritable)) return fail("file type not allowed");
  auto written = write_beneath(*target, content, {}, /*make_missing=*/true);
  if (!written) return fail(leads_out(written.error()) ? "path escapes vault" : written.error().text);
  return json(nullptr);
}

Result write_binary_file(std::string_view vault, std::string_view rel_dir, std::string_view name,
                         std::string_view bytes) {
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  auto joined = join_folder_path(*root, rel_dir);
  if (!joined) return fail(joined.error());
  // Confined before anything is made: a folder link leading out ends here.
  auto folder = confine_new_path(*root, *joined);
  if (!folder) return fail(folder.error());
  // The folder is made and opened beneath the project, and the file made relative to it.
  const fs::path where = *folder;
  auto stored = write_unique_file(where, name, bytes, [&where]() -> int {
    auto fd = open_folder_beneath(where, /*make_missing=*/true);
    if (!fd) {
      errno = leads_out(fd.error()) ? EXDEV : fd.error().code;
      return -1;
    }
    return fd->release();
  });
  if (!stored) return fail(stored.error());
  return json(std::move(*stored));
}

}  // namespace wexa
