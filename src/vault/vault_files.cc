#include "vault/vault_files.h"

#include <optional>

#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/tree_walk.h"

namespace wexa {
namespace {

// The text that goes before each name in `folder`: its parts below `root` followed by '/',
// or none when `folder` does not lie under `root`.
std::optional<std::string> rel_prefix_of(const std::filesystem::path& root, const std::filesystem::path& folder) {
  auto r = root.begin();
  auto f = folder.begin();
  for (; r != root.end(); ++r) {
    if (r->empty()) continue;  // the empty part a trailing '/' leaves
    while (f != folder.end() && f->empty()) ++f;
    if (f == folder.end() || *f != *r) return std::nullopt;
    ++f;
  }
  std::string prefix;
  for (; f != folder.end(); ++f)
    if (!f->empty()) prefix += f->native() + "/";
  return prefix;
}

}  // namespace

namespace {

void list_files(const std::filesystem::path& root, const std::filesystem::path& folder, std::vector<std::string>& out,
                std::vector<std::string>* past_bound) {
  auto prefix = rel_prefix_of(root, folder);
  if (!prefix) return;
  std::function<void(const std::filesystem::path&)> note_past_bound;
  if (past_bound) note_past_bound = [&](const std::filesystem::path& deep) { past_bound->push_back(path_display(deep)); };
  walk_vault_tree(
      root, folder, *prefix, [&](const TreeFile& f) { out.push_back(utf8_lossy(f.rel_prefix + std::string(f.name))); },
      note_past_bound);
}

}  // namespace

void list_vault_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                      std::vector<std::string>& out) {
  list_files(root, folder, out, nullptr);
}

std::vector<std::string> list_vault_files(const std::filesystem::path& vault, std::vector<std::string>* past_bound) {
  std::vector<std::string> out;
  list_files(vault, vault, out, past_bound);
  return out;
}

}  // namespace wexa
