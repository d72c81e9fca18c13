#pragma once
// Updating every reference to a file of the vault after it was renamed or moved: Markdown
// links and images, site addresses of a moved page, wiki links and embeds, src= and href=
// values and path values in front matter.
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The page address of a note: extension dropped, segments lower-cased and cleaned by
/// url_segment, a final "/index" removed; "/" in front and, when asked, "/" behind.
std::string note_url_path(std::string_view path, bool trailing_slash);

/// ASCII letters, digits, '-', '_' and other Unicode letters and digits kept, spaces made '-',
/// the rest dropped.
std::string url_segment(std::string_view segment);

/// The link from the folder `from` to `to`: ".." for each folder left, then the rest of `to`;
/// spaces written %20.
std::string relative_link(std::string_view from, std::string_view to);

/// The rewrite_links command: answers {changed, skipped}; "empty path" when either path is
/// empty after normalising. A failed write stops the command with a sentence naming the notes
/// already written.
Result rewrite_links(std::string_view vault, std::string_view old_rel, std::string_view new_rel);

}  // namespace wexa
