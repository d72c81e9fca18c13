#pragma once
// Moving a note's or text file's content between the disk and the UI: read_note, write_note,
// read_file_bytes, write_text_file and create_note, with the tests of what counts as a note
// and as an editable text file.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The extension (after the last '.', a leading '.' not counting) is md, mdx or markdown,
/// ASCII case ignored.
bool is_markdown_path(const std::filesystem::path& path);

/// The extension is one of the 27 of the listing's text kind (json, yaml ... canvas), ASCII
/// case ignored. Markdown is not among them.
bool is_editable_text_path(const std::filesystem::path& path);

/// The file name create_note makes from a typed name: trimmed, every character that is not a
/// letter, digit, space, '-' or '_' made '-', trimmed again, spaces made '-', lower-cased;
/// "untitled" when empty. Runs are kept: "Q & A" gives "q---a".
std::string quick_note_slug(std::string_view name);

/// The bytes of the regular file at `path` (links followed), at most `limit` of them; the system
/// text of a failed open or read ("Is a directory (os error 21)" for a folder), "not a file"
/// for a pipe or device. Never blocks on a pipe.
std::expected<std::string, std::string> read_file_whole(
    const std::filesystem::path& path, std::size_t limit = std::numeric_limits<std::size_t>::max());

/// read_file_whole, then "stream did not contain valid UTF-8" unless the bytes are UTF-8.
std::expected<std::string, std::string> read_note_text(const std::filesystem::path& path);

/// read_note_text of a path the gate confined, opened beneath the open project (read_beneath):
/// "path escapes vault" when it leads out by now.
std::expected<std::string, std::string> read_note_text_beneath(const std::filesystem::path& canonical);

/// At most `limit` bytes of the file `path`, which a walk of `vault` met (the walk's folder
/// joined with the names walked): opened beneath the open project by its real path, so a folder
/// swapped for a link after the walk reads nothing outside; "path escapes vault" when that real
/// path is not in `vault`, else as read_beneath.
std::expected<std::string, std::string> read_walked_path(const std::filesystem::path& vault,
                                                         const std::filesystem::path& path, std::size_t limit);

/// read_walked_path of a whole note, then "stream did not contain valid UTF-8" unless it is UTF-8.
std::expected<std::string, std::string> read_walked_note_text(const std::filesystem::path& vault,
                                                              const std::filesystem::path& path);

/// The largest file read_file_bytes answers: 50 MiB.
inline constexpr std::uint64_t kFileBytesCap = 52428800;

/// The largest note read_note answers: 16 MiB. Real notes stay far below it, and the page
/// holds a note's whole text in the editor, several times over while it opens.
inline constexpr std::uint64_t kNoteTextCap = 16777216;

/// The sentence refusing to write `content` as a note that read_note would then refuse to open,
/// or none when it fits.
std::optional<std::string> refuse_unopenable_note(std::string_view content);

Result read_note(std::string_view vault, std::string_view path);
/// `expected`, when given, is the text the caller last read or wrote: the note is replaced only
/// while it still holds that (line breaks aside), else the describe_io_error sentence of a file
/// changed on disk comes back and nothing is written.
Result write_note(std::string_view vault, std::string_view path, std::string_view content,
                  const std::optional<std::string>& expected = std::nullopt);
/// The bytes as a json binary value; `project_root` is a second root the file may lie in.
Result read_file_bytes(std::string_view vault, std::string_view path, const std::optional<std::string>& project_root);
/// `expected` as for write_note.
Result write_text_file(std::string_view vault, std::string_view path, std::string_view content,
                       const std::optional<std::string>& project_root,
                       const std::optional<std::string>& expected = std::nullopt);
/// Makes an empty note at the top of the vault under the first free name of slug.md,
/// slug-1.md ...; answers its display path.
Result create_note(std::string_view vault, std::string_view name);

}  // namespace wexa
