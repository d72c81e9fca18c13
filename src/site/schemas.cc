/*
 * Loads the schema files of one project folder into memory and marks those older than the content
 * configuration. The root must first pass the open-project gate; the folder and each file are then
 * resolved to real paths and kept only when these lie under that root. What remains is sorted
 * under a lower-cased key that is dropped before the list is returned, and a second function turns
 * the list into JSON.
 */
#include "site/schemas.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "project/source/config_files.h"
#include "shell/file_read.h"
#include "project/source/folder_entries.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"

namespace wexa {
namespace {

constexpr std::string_view kSuffix = ".schema.json";
constexpr std::size_t kSchemaCap = 2097152;

// Nanoseconds count only when the seconds are equal: 1999999 s and 999999999 ns is not later than
// 2000000 s and 0 ns.
bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

std::expected<std::vector<CollectionSchema>, std::string> read_astro_schemas(std::string_view project_root) {
  auto root = resolve_project_path(project_root);
  if (!root) return std::unexpected(root.error());
  std::vector<CollectionSchema> found;
  auto folder = canonical_path(*root / ".astro" / "collections");
  if (!folder || !is_same_or_under(*folder, *root)) return found;

  // Stays empty when there is no configuration or its status cannot be read, and then no schema is
  // marked stale.
  std::optional<timespec> reference;
  if (auto config = find_first_existing(*root, kContentConfigCandidates)) {
    struct stat st;
    if (::stat(config->c_str(), &st) == 0) reference = st.st_mtim;
  }

  std::vector<std::pair<std::string, CollectionSchema>> keyed;
  // Each way out of the callback returns true, so a file that is passed over does not end the
  // walk.
  for_each_folder_entry(*folder, [&](const FolderEntry& e) {
    if (!e.status || !S_ISREG(e.status->st_mode)) return true;
    std::string name = utf8_lossy(e.name);
    if (!name.ends_with(kSuffix) || name.size() <= kSuffix.size() || name.starts_with('.')) return true;
    if (static_cast<std::uint64_t>(e.status->st_size) > kSchemaCap) return true;
    auto real = canonical_path(*folder / e.name);
    if (!real || !is_same_or_under(*real, *root)) return true;
    auto text = read_regular_file(*real, kSchemaCap);
    if (!text || !is_valid_utf8(*text)) return true;
    // The suffix goes before the key is made, since it would change the order: '-' sorts before
    // '.', so "a-b.schema.json" would come before "a.schema.json", while "a" comes before "a-b".
    name.resize(name.size() - kSuffix.size());
    bool stale = reference && later(*reference, e.status->st_mtim);
    std::string key = unicode_lower(name);
    keyed.emplace_back(std::move(key), CollectionSchema{std::move(name), std::move(*text), stale});
    return true;
  });
  // std::string compares bytes as unsigned, a prefix first.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, schema] : keyed) found.push_back(std::move(schema));
  return found;
}

ordered_json collection_schemas_json(const std::vector<CollectionSchema>& schemas) {
  ordered_json out = ordered_json::array();
  for (const auto& s : schemas) {
    ordered_json item;
    item["name"] = s.name;
    item["json"] = s.json;
    item["stale"] = s.stale;
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace wexa
