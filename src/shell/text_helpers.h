#pragma once
// Small text operations the subsystems share: limited reads, Unicode helpers, the line scanners
// of marked site-configuration values, and removal of terminal escape sequences.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// At most `limit` bytes of the file (a cut may fall inside a character), decoded as UTF-8
/// with every invalid sequence replaced by U+FFFD, one leading byte-order mark dropped.
/// Nothing when the file cannot be opened or read.
std::optional<std::string> read_text_limited(const std::filesystem::path& path, std::size_t limit);

/// `bytes` as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

/// The offset of the first byte at or after `from` that is not ASCII, else the text's size.
std::size_t next_non_ascii(std::string_view text, std::size_t from = 0);

/// Appends the bytes of `text` from `from` up to its next byte that is not ASCII, lowered;
/// answers that byte's offset, else the text's size.
std::size_t append_ascii_lower_run(std::string_view text, std::size_t from, std::string& out);

/// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

/// Full Unicode lower-casing (root locale, final sigma included) of UTF-8 text; invalid
/// sequences become U+FFFD first.
std::string unicode_lower(std::string_view text);

/// unicode_lower(text) appended to `out`, for a caller that lowers many texts into one buffer.
void append_unicode_lower(std::string_view text, std::string& out);

/// The lines of `body`, each with its own line ending (a last line may have none).
std::vector<std::string_view> split_lines_keeping_ends(std::string_view body);

/// The name of the first "[CONFIG:NAME]" marker of the line when NAME is ASCII letters,
/// digits and '_' only; nothing otherwise.
std::optional<std::string> config_marker_name(std::string_view line);

/// Byte position of a `//` line comment outside '...' and "..." strings; nothing if none.
std::optional<std::size_t> find_line_comment(std::string_view line);

/// Byte position where the value of a one-line `key: value` entry begins; nothing when the
/// line is not such an entry or the value is empty.
std::optional<std::size_t> js_key_value_start(std::string_view line);

/// The text without terminal escape sequences (ESC up to and including the next ASCII letter).
std::string strip_ansi(std::string_view text);

/// The lines of `text` that hold something other than Unicode white space, unchanged and in
/// order. Lines end at line feeds (a carriage return right before one goes with it); a last
/// line without a line feed counts.
std::vector<std::string> non_blank_lines(std::string_view text);

/// The last `count` of `lines` (all when there are fewer), joined by line feeds.
std::string last_lines(const std::vector<std::string>& lines, std::size_t count);

}  // namespace wexa
