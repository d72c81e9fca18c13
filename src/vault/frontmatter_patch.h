#pragma once
// Setting one top-level front-matter key of a note, line by line: every other byte of the note
// stays as it was.
#include <expected>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// True when the block line (its line ending ignored) sets `key`: it starts with the key's
/// bytes exactly, or with the key in single or double quotes as YAML reads them, then ':', then
/// a space, a tab or the end of the line.
bool defines_key(std::string_view line, std::string_view key);

/// "empty key" for a key that is only white space; "invalid key" for one holding a control
/// character, or whose line `<key>: x` does not read back as a mapping of exactly that key.
std::expected<void, std::string> check_front_matter_key(std::string_view key);

/// The note's text (UTF-8) with `key` set to `value` (written by format_yaml_scalar): the key's line
/// and its continuation lines replaced, later lines setting the same key dropped, else a new
/// line before the closing line, else a new block at the top. A byte-order mark stays first;
/// the new lines end in CR LF when the text holds one anywhere. "unterminated frontmatter
/// block" when the first line opens a block that never closes; a sentence when the block reads
/// as a value or a list instead of a set of keys. The key must be checked first.
std::expected<std::string, std::string> patch_front_matter(std::string_view text, std::string_view key,
                                                           const json& value);

/// The update_frontmatter_value command: the note confined to the vault, checked, patched and
/// written back (not at all when nothing changed). Answers null.
Result update_frontmatter_value(std::string_view vault, std::string_view path, std::string_view key,
                                const json& value);

}  // namespace wexa
