#pragma once
// Path keys (how paths are compared) and the helpers that build paths from names the UI sends.
// Linux file systems are case-sensitive: keys never fold case.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace wexa {

/// The comparison form: the text without trailing '/' ('/' itself stays '/'). No case folding.
std::string path_key(const std::filesystem::path& path);

/// The text answers and messages show; bytes that are not UTF-8 become U+FFFD.
std::string path_display(const std::filesystem::path& path);

/// `base` joined with each part of `rel` (split at '/' and '\', empty parts skipped);
/// "invalid folder path" for '.', '..', or a part holding ':'.
std::expected<std::filesystem::path, std::string> join_folder_path(const std::filesystem::path& base,
                                                                   std::string_view rel);

/// One normal component: not empty, no ':', not '.' or '..', no separator inside.
bool is_plain_name(std::string_view name);

/// `path` with its last component replaced by `name`.
std::filesystem::path sibling_path(const std::filesystem::path& path, std::string_view name);

/// The canonical path of the nearest existing ancestor with the missing names appended;
/// "invalid path" when a missing part is not a plain name or no ancestor exists.
std::expected<std::filesystem::path, std::string> resolve_new_path(const std::filesystem::path& path);

/// True when `path` is `root` or lies under it, compared part by part on keys.
bool is_same_or_under(const std::filesystem::path& path, const std::filesystem::path& root);

/// True when a and b differ as text but name one entry (same st_dev and st_ino) and are equal
/// after Unicode lower-casing: a rename that only changes letter case on a case-folding mount.
bool is_case_only_change(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace wexa
