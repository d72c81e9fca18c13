#pragma once
// The walk over every Markdown note of the vault, and the two commands built on it: the note
// index with front matter (scan_notes) and the full texts for vault-wide work (read_notes).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// A note the walk came upon.
struct NoteFile {
  /// The vault joined with the names walked (links in it not resolved).
  std::filesystem::path path;
  /// The path below the vault with '/' separators, as display text.
  std::string rel_path;
  /// The last-write time of the entry itself (a link is not followed); 0 when unknown.
  std::int64_t modified_ms = 0;
};

/// Visits every note below `vault` (canonical) depth first, in the file system's order: names
/// starting with '.' are skipped, folders (links followed) named exactly like one of
/// skipped_folder_names are skipped, a folder link that leads back up the current path is not
/// entered again, and files of the markdown kind are visited. Unreadable entries add nothing.
void walk_note_files(const std::filesystem::path& vault, const std::function<void(const NoteFile&)>& visit);

/// One entry of the note index.
struct NoteSummary {
  std::string path;      // display form
  std::string rel_path;  // relPath
  std::string folder;    // rel_path before its first '/', "" at the top
  std::string name;      // file name without its last extension
  std::int64_t modified_ms = 0;
  json frontmatter;      // an object, keys in byte order
};

/// Every note below `vault` (canonical) in walk order, with its front matter.
std::vector<NoteSummary> walk_notes(const std::filesystem::path& vault);

/// {path, relPath, folder, name, modifiedMs, frontmatter}
ordered_json summary_json(const NoteSummary& note);

/// The scan_notes command: the vault through the open-project gate, then one NoteSummary per
/// note, as an encoded answer (answer_value reads it back). Fails only with the gate's sentences.
std::expected<ordered_json, std::string> scan_notes(std::string_view vault);

/// The read_notes command: {path, relPath, text} of every note of at most 1 MiB that is valid
/// UTF-8 (a byte-order mark kept), ordered by note_text_order. Fails only with the gate's sentences.
std::expected<ordered_json, std::string> read_notes(std::string_view vault);

/// The sort key of read_notes' order (note_text_order): the Unicode lower-cased relPath,
/// compared byte by byte with '/' lowest (so part by part), equal keys keeping walk order.
std::string note_text_key(std::string_view rel_path);

}  // namespace wexa
