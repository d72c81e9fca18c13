/*
 * Finds a site's component files and returns their parsed records sorted by name. The scan settles
 * the folder, then a recursive walk filters the entries and asks the process-wide cache before
 * parsing, storing each new record. The walk holds the root, the aliases, the cache and the file
 * reader by reference, so they must outlive it; the guard carries the folders now being walked.
 */
#include "project/components.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "project/resolve/site_files.h"
#include "project/source/folder_entries.h"
#include "project/source/path_aliases.h"
#include "shell/unicode_chars.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"
#include "vault/tree_walk.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

// Compared with exact case, so `dist` is skipped while `Dist` is walked.
constexpr std::array<std::string_view, 10> kSkippedFolders = {
    "node_modules", "dist", "target", ".git", ".astro", ".vscode", ".idea", ".netlify", ".vercel", ".wrangler",
};

// Takes the text after the last dot and folds ASCII letters only: `Card.ASTRO` passes, and a name
// without a dot does not.
bool is_component_extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == "astro" || ext == "tsx" || ext == "jsx";
}

// A time before 1970 becomes 0, since the cast would turn a negative number into a huge one. 5 s
// and 250000000 ns give 5250.
std::uint64_t modified_ms_of(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
}

struct Walk {
  const std::filesystem::path& root;
  const std::vector<PathAlias>& aliases;
  ComponentCache& cache;
  // Every project read goes through it: a file or folder link leading out of the project is no
  // component, so nothing of what lies outside reaches the UI.
  SiteFiles& files;
  WalkGuard guard;
  std::vector<ComponentInfo> found;

  void folder(const std::filesystem::path& dir) {
    for_each_folder_entry(dir, [&](const FolderEntry& e) {
      // An entry without a status, such as a link to nothing, is passed over.
      if (e.name.starts_with('.') || !e.status) return true;
      auto path = dir / e.name;
      if (e.is_folder()) {
        if (std::find(kSkippedFolders.begin(), kSkippedFolders.end(), e.name) != kSkippedFolders.end())
          return true;
        // Checked before going down, so a folder link that leads out of the root is not followed.
        if (walked_kind(path, root) != WalkedKind::folder) return true;
        // A link back to a folder already on the path would be walked without end.
        if (WalkStep step(guard, folder_id_of(*e.status)); step) folder(path);
        return true;
      }
      file(path, e.name, *e.status);
      return true;
    });
  }

  void file(const std::filesystem::path& path, std::string_view name, const struct stat& st) {
    if (!is_component_extension(name) || !is_valid_utf8(name.substr(name.rfind('.') + 1))) return;
    // The listed size is enough to drop a large file without opening it. The is_file check comes
    // before the cache, so a stored record is not used for a path that has since become a link
    // leading out.
    if (static_cast<std::uintmax_t>(st.st_size) > kComponentFileCap || !files.is_file(path)) return;
    auto modified = modified_ms_of(st);
    if (auto cached = cache.lookup(path, modified)) {
      found.push_back(std::move(*cached));
      return;
    }
    auto info = parse_component_file(path, root, aliases, modified,
                                     [&](const std::filesystem::path& p, std::size_t cap) { return files.read_whole(p, cap + 1); });
    // Nothing is stored for a file that gives no record, so the next scan parses it again.
    if (!info) return;
    cache.store(path, modified, *info);
    found.push_back(std::move(*info));
  }
};

}  // namespace

ComponentCache& ComponentCache::instance() {
  static ComponentCache cache;
  return cache;
}

std::optional<ComponentInfo> ComponentCache::lookup(const std::filesystem::path& path, std::uint64_t modified_ms) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  // Any difference is a miss, so a file put back with an older time is parsed again too.
  if (it == entries_.end() || it->second.modified_ms != modified_ms) return std::nullopt;
  return it->second.info;
}

void ComponentCache::store(const std::filesystem::path& path, std::uint64_t modified_ms, const ComponentInfo& info) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(path, Entry{modified_ms, info});
}

std::expected<std::vector<ComponentInfo>, std::string> scan_components(
    std::string_view project_root, const std::optional<std::string>& components_dir) {
  auto root = resolve_project_path(project_root);
  if (!root) return std::unexpected(root.error());

  std::filesystem::path folder = *root / "src" / "components";
  if (components_dir) {
    auto rel = trim_white_space(*components_dir);
    if (!rel.empty()) {
      auto joined = join_folder_path(*root, rel);
      if (!joined) return std::unexpected(std::string("invalid components directory"));
      folder = std::move(*joined);
    }
  }
  struct stat st;
  if (walked_kind(folder, *root) != WalkedKind::folder || ::stat(folder.c_str(), &st) != 0)
    return std::vector<ComponentInfo>{};

  auto aliases = read_tsconfig_aliases(*root);
  SiteFiles files(*root);
  Walk walk{*root, aliases, ComponentCache::instance(), files, {}, {}};
  {
    // The top folder goes on the guard as well, so a link back to it from below is recognised.
    WalkStep top(walk.guard, folder_id_of(st));
    walk.folder(folder);
  }

  std::vector<std::pair<std::string, ComponentInfo>> keyed;
  keyed.reserve(walk.found.size());
  // std::move is only a cast here: the record is moved inside emplace_back, after the lower-cased
  // key has been made from its name.
  for (auto& info : walk.found) keyed.emplace_back(unicode_lower(info.name), std::move(info));
  // The stable sort keeps walk order among names that differ only in case.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ComponentInfo> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, info] : keyed) sorted.push_back(std::move(info));
  return sorted;
}

}  // namespace wexa
