#pragma once
// Bringing a note into being with content the UI prepared: a new collection entry under a free
// name (create_note_at), a note at an exact path that must not exist (create_note_file), and a
// note written back where a deleted tab's file was (recreate_note).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// A title used as a file name: forbidden and control characters dropped, white space runs
/// made one space and trimmed, trailing dots and spaces removed, "Untitled" for nothing, "_"
/// or dots only, and " 1" after a device name (con, LPT3).
std::string title_file_name(std::string_view text);

/// `folder` holds a file (not a folder) named index_name + .md, .mdx or .markdown.
bool is_entry_folder(const std::filesystem::path& folder, std::string_view index_name);

struct NewNoteRequest {
  std::string vault;
  std::string folder;
  std::string slug;
  std::string file_organization;
  std::string index_file_name;
  std::string content;
  std::optional<std::string> extension;
  bool collection_folder = false;
  bool nest = false;
  bool keep_name = false;
};

/// Plans and makes the entry under the first free name; answers its display path. Never
/// replaces anything, also against a parallel call with the same slug.
Result create_note_at(const NewNoteRequest& request);
/// Makes a note at an exact path that must not exist yet ("<path> already exists"); answers null.
/// Left out of the own-write table: the watcher reports the new file to the UI.
Result create_note_file(std::string_view vault, std::string_view path, std::string_view content);
/// Writes a note back at an exact path whose file is gone, making missing folders; null. The
/// name is taken only while nothing holds it ("<path> already exists" otherwise), so a file
/// made there since the caller saw it gone is never written over.
Result recreate_note(std::string_view vault, std::string_view path, std::string_view content);

}  // namespace wexa
