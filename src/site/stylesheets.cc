/*
 * Walks a project's `src` folder depth first and gathers stylesheet paths up to a fixed count.
 * Vault and root both pass the open-project gate, and `src` must really lie under the root before
 * the walk starts. Each folder is read whole and sorted before it is used, so the same tree gives
 * the same paths whatever order the system lists them in. One result list is shared by all levels
 * of the recursion, and its size is what stops the walk.
 */
#include "site/stylesheets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "shell/path_keys.h"
#include "vault/gate.h"
#include "vault/listing.h"

namespace wexa {
namespace {

constexpr std::size_t kMaxSheets = 40;
// `src` is depth 0 and a call at depth 7 returns at once, so the deepest folder read is six levels
// below it.
constexpr int kDepthLimit = 7;
constexpr std::array<std::string_view, 5> kSheetSuffixes = {".css", ".scss", ".less", ".pcss", ".postcss"};

bool is_stylesheet_name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Each suffix includes its '.', so "a.scss" does not match ".css" and needs its own item;
  // "main.css.map" matches none.
  return std::any_of(kSheetSuffixes.begin(), kSheetSuffixes.end(), [&](auto s) { return lower.ends_with(s); });
}

enum class EntryType { Folder, File, Link, Other };

struct Entry {
  std::string name;
  EntryType type;
};

// The folder's entries sorted by name bytes; the type as the entry itself is, a link not followed.
std::vector<Entry> sorted_entries(const std::filesystem::path& folder) {
  struct Close {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::vector<Entry> out;
  std::unique_ptr<DIR, Close> dir(::opendir(folder.c_str()));
  // A folder that cannot be opened counts as empty, so the walk goes on with its siblings.
  if (!dir) return out;
  // The descriptor belongs to the directory stream and is closed with it, so it must not be closed
  // separately.
  int fd = ::dirfd(dir.get());
  while (const dirent* e = ::readdir(dir.get())) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    EntryType type = S_ISLNK(st.st_mode) ? EntryType::Link
                     : S_ISDIR(st.st_mode) ? EntryType::Folder
                     : S_ISREG(st.st_mode) ? EntryType::File
                                           : EntryType::Other;
    out.push_back({std::string(name), type});
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

struct SheetWalk {
  const std::filesystem::path& vault;
  std::vector<std::string> found;

  void walk(const std::filesystem::path& folder, int depth) {
    if (depth >= kDepthLimit || found.size() >= kMaxSheets) return;
    for (const auto& e : sorted_entries(folder)) {
      // Checked again for each entry, because a folder walked just before may have filled the
      // list.
      if (found.size() >= kMaxSheets) return;
      auto path = folder / e.name;
      if (e.type == EntryType::Folder) {
        if (is_skipped_folder(e.name, false)) continue;
        // The vault may be a folder inside the site's sources; its notes are not the site's styles.
        auto real = canonical_path(path);
        // Only an exact match is passed over, so a vault that is the project root, above `src`,
        // leaves the walk whole.
        if (real && *real == vault) continue;
        walk(path, depth + 1);
      } else if (e.type == EntryType::File && is_stylesheet_name(e.name)) {
        found.push_back(path_display(path));
      }
    }
  }
};

}  // namespace

std::expected<std::vector<std::string>, std::string> list_stylesheets(std::string_view vault_text,
                                                                      std::string_view root_text) {
  auto vault = resolve_project_path(vault_text);
  if (!vault) return std::unexpected(vault.error());
  auto root = resolve_project_path(root_text);
  if (!root) return std::unexpected(root.error());
  auto src = canonical_path(*root / "src");
  if (!src || !is_same_or_under(*src, *root)) return std::vector<std::string>{};
  SheetWalk walk{*vault, {}};
  walk.walk(*src, 0);
  // A member of a local is not moved on return by itself; without std::move the list would be
  // copied.
  return std::move(walk.found);
}

}  // namespace wexa
