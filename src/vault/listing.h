#pragma once
// The vault listing: the whole tree of a folder in one answer, the file kinds, the names walks
// leave out, and the Astro project folder. Listing a granted folder outside the open project
// opens it as the project.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// markdown, image, audio, video, pdf, text or other, by the ASCII-lower-cased text after the
/// last '.' ("other" without one, and for a name whose only '.' comes first).
std::string_view file_kind_of(std::string_view name);

/// Never listed, as files or folders: node_modules, .git, .obsidian, dist, target.
std::span<const std::string_view> always_skipped_names();

/// The folders walks of the vault leave out, in order: node_modules, dist, target, .git, .astro,
/// .vscode, .idea, .netlify, .vercel, .wrangler. Each walk says how it compares the names.
std::span<const std::string_view> skipped_folder_names();

/// The listing's folder rule (ASCII case ignored): always_skipped_names, and without
/// `include_hidden` also dot names and skipped_folder_names.
bool is_skipped_folder(std::string_view name, bool include_hidden);

/// astro.config.mjs, .ts, .js, .mts, .cjs, .cts: the names tried in each folder, in order.
std::span<const std::string_view> astro_config_names();

/// The first of `folder` and its next five parents holding an astro.config file. No parent
/// that is `/`, the home folder or above it counts: a stray config there would open the
/// user's whole home to every command. `folder` itself always counts.
std::optional<std::filesystem::path> find_astro_root(const std::filesystem::path& folder);

/// The entries below `folder` (canonical), in the file system's order, each folder with its
/// `children`. Never fails: an unreadable folder lists empty, a folder link that leads back
/// up the current path lists with empty `children`.
ordered_json build_vault_tree(const std::filesystem::path& folder, bool include_hidden);

/// The list_vault command: the tree of `path`, opening it as the project when it lies outside
/// the open one and is granted. Fails with the system text when `path` cannot be resolved,
/// "not a folder", or "Wexa can only open a folder you picked. Choose it with Open folder first.".
std::expected<ordered_json, std::string> list_vault(std::string_view path, bool include_hidden);

/// The list_project_folder command: the tree of `path`, a folder inside the open project, which
/// it never changes (a folder a site's configuration names is read, not opened). Fails with the
/// gate's sentences, the system text when `path` cannot be resolved, or "not a folder".
std::expected<ordered_json, std::string> list_project_folder(std::string_view path, bool include_hidden);

}  // namespace wexa
