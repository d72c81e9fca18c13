#pragma once
// Plain folders of the vault and the repair of misfiled folder notes: an entry whose index file
// ended up one folder too deep, in a subfolder named like the index file
// (posts/my-post/index/index.md instead of posts/my-post/index.md).
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// Makes `name` (cleaned) under vault/`rel_dir` with the first free name of name, "name 1",
/// "name 2" ..., parents made; answers its display path.
Result create_folder(std::string_view vault, std::string_view rel_dir, std::string_view name);

/// The misfiled folder notes of the whole vault, in walk order: [{folder, from, to}].
Result find_folder_note_repairs(std::string_view vault, std::string_view index_file_name);

/// Moves everything of folder/<index> up into `folder`, removes the emptied subfolder and
/// answers where the index file is now ("nothing was moved" when no index note was among it).
Result repair_folder_note(std::string_view vault, std::string_view folder, std::string_view index_file_name);

}  // namespace wexa
