#pragma once
// Which folder of a picked site holds its notes: the content collections, the common parent of
// the loaders' base folders, or Markdown pages. Runs before any project is open.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace wexa {

/// The content root for the picked folder `dir`, in display form: `dir` itself or a folder
/// inside it. Fails only when `dir` cannot be made canonical, with the system text
/// ("No such file or directory (os error 2)").
std::expected<std::string, std::string> resolve_content_root(const std::filesystem::path& dir);

/// The parent folder shared by the `base:` values of a content configuration's text, as '/'
/// separated segments below the project root; empty when the values give no such folder.
std::string content_base_parent(std::string_view config_text);

}  // namespace wexa
