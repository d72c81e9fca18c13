#pragma once
// The open project and the gate every path from the UI passes through.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wexa {

/// The real path of an existing entry (links and `..` resolved), or the system text of the
/// failure ("No such file or directory (os error 2)").
std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path);

/// The canonical path (links resolved) when it lies inside the open project; else the system text
/// of the failed canonicalisation, "Open a project first." or "That location is outside the open project.".
std::expected<std::filesystem::path, std::string> resolve_project_path(std::string_view path);

/// Checks a canonical path against the open project (its vault and its Astro root).
std::expected<void, std::string> ensure_in_open_project(const std::filesystem::path& canonical);

bool in_open_project(const std::filesystem::path& canonical);

/// Replaces the open-project record (only the vault listing calls this).
void set_open_project(const std::filesystem::path& vault, const std::optional<std::filesystem::path>& astro_root);

/// The canonical vault and Astro root of the open project, if one is open.
struct OpenProjectPaths {
  std::filesystem::path vault;
  std::optional<std::filesystem::path> root;
};
std::optional<OpenProjectPaths> open_project();

/// Confines an existing `target` to `vault` (or to `second_root` when given): answers the
/// canonical target, "path escapes vault", or the system text when the target is missing.
std::expected<std::filesystem::path, std::string> confine_to_vault(
    const std::filesystem::path& vault, const std::filesystem::path& target,
    const std::optional<std::filesystem::path>& second_root = std::nullopt);

/// Confines a path that may not exist yet: resolves it with resolve_new_path and checks the
/// result part by part under the canonical vault ("path escapes vault") before anything is made.
/// The vault passes the open-project gate first, as in confine_to_vault; "invalid path" when a
/// missing part is not a plain name or is a dangling link.
std::expected<std::filesystem::path, std::string> confine_new_path(const std::filesystem::path& vault,
                                                                   const std::filesystem::path& target);

}  // namespace wexa
