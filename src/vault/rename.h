#pragma once
// Renaming notes and folders, and the rename operations the moves and copies share. Nothing
// here replaces an existing entry: a name another program took in the meantime makes a note
// rename take the next name of its series, and a folder rename refuse.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/io_error.h"
#include "shell/result.h"
#include "vault/entry_names.h"

namespace wexa {

/// Renames without replacing anything (EEXIST when `to` is taken), noted as own writes so the
/// watcher stays silent. A change of letter case alone on a case-folding mount goes through
/// `.wexa-rename-<pid>-<n>` in the same folder, rolled back when the second step fails.
std::expected<void, IoError> rename_path_case_safe(const std::filesystem::path& from, const std::filesystem::path& to);

/// Markdown files under `folder` other than `page`; counting stops at 100. Folder links whose
/// real path is inside `vault` are followed, but a link leading back up the walked path is not
/// walked again; a link leading out of `vault` is passed over.
std::size_t count_other_pages(const std::filesystem::path& vault, const std::filesystem::path& folder,
                              const std::filesystem::path& page);

/// The sentence for a failed rename, move, copy or read of `path`.
std::string io_error_text(const IoError& error, const std::filesystem::path& path);

/// "this page's folder holds <n> other page(s), which would <verb phrase>".
std::string other_pages_sentence(std::size_t count, std::string_view verb_phrase);

/// rename_note: a new file name from `new_slug` (an index page renames its folder instead);
/// answers the note's path afterwards, the unchanged path when nothing had to move.
Result rename_note(std::string_view vault, std::string_view path, std::string_view new_slug);
/// rename_folder: answers the folder's path afterwards.
Result rename_folder(std::string_view vault, std::string_view path, std::string_view new_name);

}  // namespace wexa
