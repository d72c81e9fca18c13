/*
 * Collects the stylesheets of one vault folder with their text and on/off state, and can make that
 * folder on request. Both entry points pass the vault through the open-project gate and build the
 * folder's path with the same helper, so they agree on the place. Listing resolves real paths and
 * drops what lies outside the vault; making the folder confines the path before anything is
 * created.
 */
#include "site/snippets.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "shell/file_read.h"
#include "project/source/folder_entries.h"
#include "shell/io_error.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"

namespace wexa {
namespace {

constexpr std::size_t kSnippetCap = 2097152;

std::filesystem::path snippets_folder(const std::filesystem::path& vault) { return vault / ".wexa" / "snippets"; }

// The stem of a `<stem>.css` name; a name whose only '.' comes first has no extension.
std::optional<std::string_view> css_stem(std::string_view name) {
  // The last '.' decides: "a.b.css" gives "a.b", and "x.css.bak" gives nothing. The npos test must
  // come first, because npos + 1 wraps to 0 and a file named just "css" would then pass.
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.substr(dot + 1) != "css") return std::nullopt;
  return name.substr(0, dot);
}

}  // namespace

std::expected<std::vector<CssSnippet>, std::string> list_css_snippets(std::string_view vault_text,
                                                                     const std::map<std::string, bool>& overrides) {
  auto vault = resolve_project_path(vault_text);
  if (!vault) return std::unexpected(vault.error());
  std::vector<CssSnippet> found;
  auto folder = canonical_path(snippets_folder(*vault));
  if (!folder || !is_same_or_under(*folder, *vault)) return found;

  std::vector<std::pair<std::string, CssSnippet>> keyed;
  for_each_folder_entry(*folder, [&](const FolderEntry& e) {
    auto stem = css_stem(e.name);
    if (!stem || !is_valid_utf8(*stem)) return true;
    // The cheap checks on the entry's status run before the file is opened; a file of exactly
    // 2097152 bytes still passes.
    if (!e.status || !S_ISREG(e.status->st_mode) || static_cast<std::uint64_t>(e.status->st_size) > kSnippetCap)
      return true;
    auto real = canonical_path(*folder / e.name);
    if (!real || !is_same_or_under(*real, *vault)) return true;
    auto css = read_regular_file(*real, kSnippetCap);
    if (!css || !is_valid_utf8(*css)) return true;
    std::string name(*stem);
    // Looked up by the exact name, case included, not by the lower-cased sort key. An override
    // without a file adds nothing to the list.
    auto on = overrides.find(name);
    // The path is the entry's own place in the folder, even when the text was read through a link.
    // The name is copied, not moved, because the sort key is made from it next.
    CssSnippet snippet{name, path_display(*folder / e.name), std::move(*css), on != overrides.end() && on->second};
    keyed.emplace_back(unicode_lower(name), std::move(snippet));
    return true;
  });
  // std::string compares bytes as unsigned, a prefix first.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, snippet] : keyed) found.push_back(std::move(snippet));
  return found;
}

ordered_json css_snippets_json(const std::vector<CssSnippet>& snippets) {
  ordered_json out = ordered_json::array();
  for (const auto& s : snippets) {
    ordered_json item;
    item["name"] = s.name;
    item["path"] = s.path;
    item["css"] = s.css;
    item["enabled"] = s.enabled;
    out.push_back(std::move(item));
  }
  return out;
}

std::expected<std::string, std::string> snippets_dir(std::string_view vault_text) {
  auto vault = resolve_project_path(vault_text);
  if (!vault) return std::unexpected(vault.error());
  // This must come before the folders are made: a `.wexa` that links elsewhere would otherwise
  // have `snippets` created in its target.
  auto folder = confine_new_path(*vault, snippets_folder(*vault));
  if (!folder) return std::unexpected(folder.error());
  std::error_code ec;
  // A folder that already exists is no error here, so calling this again gives the same path.
  std::filesystem::create_directories(*folder, ec);
  if (ec) return std::unexpected(system_error_text(ec.value()));
  return path_display(*folder);
}

}  // namespace wexa
