#pragma once
// The lookup the link commands resolve targets with: a vault file list indexed by lower-cased
// path, file name and stem, and the small path operations links are read with. Relative paths
// use '/' and have no leading '/'.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wexa {

/// Built per command call from that call's file list; keys are fully lower-cased (Unicode).
struct NoteIndex {
  std::unordered_map<std::string, std::string> paths;  // later listed path wins
  std::unordered_map<std::string, std::vector<std::string>> names;
  std::unordered_map<std::string, std::vector<std::string>> stems;
};

NoteIndex build_note_index(const std::vector<std::string>& files);

/// The file name up to its last '.', or the whole name when it has none or only a leading one.
std::string_view file_stem(std::string_view name);

/// Wiki links and embeds: a file-name match wins over a stem match; then the shortest
/// candidate, then the smallest in byte order.
std::optional<std::string> resolve_by_name(const NoteIndex& index, std::string_view name);

/// A target that spells a path: exact (trailing '/' dropped), then, when its last segment has
/// no '.', with .md, /index.md, .mdx, /index.mdx, .markdown, /index.markdown.
std::optional<std::string> resolve_note_path(const NoteIndex& index, std::string_view path);

/// `target` joined below the folder `base` (or the vault root when it starts with '/'); '.'
/// and empty segments ignored, '..' climbs. None when it climbs above the vault or names it.
std::optional<std::string> join_vault_path(std::string_view base, std::string_view target);

/// '\' made '/', then every leading "./" and then every leading '/' removed.
std::string normalize_rel_path(std::string_view text);

/// %XX escapes decoded (a '+' stays), then read as UTF-8 with invalid sequences replaced.
std::string percent_decode(std::string_view text);

/// The target names an image by its extension (avif, bmp, gif, jpeg, jpg, png, svg, webp).
bool is_image_name(std::string_view target);

}  // namespace wexa
