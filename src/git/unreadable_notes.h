#pragma once
// The notes a merge left with front matter the site cannot read. Git merges a key that both
// sides added, on lines far enough apart, without a conflict: the note then holds it twice and
// the site's build fails, though nothing stopped the merge.
#include <filesystem>
#include <string>
#include <vector>

namespace wexa {

/// The note paths among `paths` (relative to the top of the work tree that holds `root`) whose
/// front matter does not read, in the given order. Only notes of the open project are read,
/// opened beneath it; a path that is gone or leads out is passed over.
std::vector<std::string> notes_not_reading(const std::filesystem::path& root, const std::vector<std::string>& paths);

}  // namespace wexa
