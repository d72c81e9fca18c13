#pragma once
// Reading a note's YAML front matter into JSON: the block at the head of the note, and the YAML
// reader with core-schema typing that the scan, tag listing and link rewriting share.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The first line of a block: the line, white space trimmed at its end, is exactly "---".
bool opens_front_matter(std::string_view line);

/// The line that ends a block: trimmed at its end, exactly "---" or "...".
bool closes_front_matter(std::string_view line);

/// The text between the opening line and the first closing line, line endings kept, neither
/// delimiter included; one leading U+FEFF is skipped first. None when the text opens no block
/// or the block never closes.
std::optional<std::string_view> extract_front_matter_block(std::string_view text);

/// The front matter of the note at `path` as a JSON object, keys in byte order. Reads the first
/// 8,192 bytes, and on to 1 MiB only when that head opens a block it does not close. Never
/// fails: no block, an unreadable file, YAML that does not parse (a key twice in one mapping
/// included), nests deeper than kMaxNesting or is not a mapping all give an empty object.
json read_front_matter(const std::filesystem::path& path);
/// read_front_matter of the open file `fd`, read from where it stands.
json read_front_matter(int fd);

/// False when the open file `fd`, read from where it stands, opens a front-matter block that
/// read_front_matter cannot read as a mapping (an empty block reads); true otherwise, no block
/// and an unreadable file included.
bool front_matter_reads(int fd);

/// read_front_matter of a regular file that a walk of the open project met below its open
/// folder `folder_fd` with the status `walked`, read as read_walked_file does, into `buffer`.
json read_walked_front_matter(int folder_fd, const char* name, const struct stat& walked, bool link,
                              std::string& buffer);

/// read_walked_front_matter as an ordered_json, keys in byte order at every level: the form the
/// note index answers with, built without a conversion. `read` is set false when the file could
/// not be opened or read (the answer is then an empty object), true otherwise.
ordered_json read_walked_front_matter_ordered(int folder_fd, const char* name, const struct stat& walked, bool link,
                                              std::string& buffer, bool& read);

/// One YAML document as JSON under the core schema (plain scalars typed by type_plain_scalar,
/// quoted and !!str scalars strings, mappings as objects). None for a parse error, a key written
/// twice in one mapping, an integer or tagged number that does not fit, a key that is not a scalar,
/// nesting deeper than kMaxNesting, or an alias expansion far larger than the text.
std::optional<json> parse_yaml(std::string_view text);

/// parse_yaml as an ordered_json whose objects hold their keys in byte order, as parse_yaml's do.
std::optional<ordered_json> parse_yaml_ordered(std::string_view text);

/// A scalar with an explicit core tag ("null", "bool", "int" or "float", the part after
/// "tag:yaml.org,2002:"); none when its text does not have that tag's form.
std::optional<json> type_tagged_scalar(std::string_view tag, std::string_view text);

/// A plain scalar under the YAML 1.2 core schema: null (null, Null, NULL, ~, empty), booleans
/// (true, True, TRUE, false ...), decimal, 0o and 0x integers, floats; anything else is the
/// string itself (yes, on, 1_000 and 2024-01-02 stay strings). A float JSON cannot hold (.inf,
/// .nan, one that overflows) is its source text; none for an integer beyond 64 bits.
std::optional<json> type_plain_scalar(std::string_view text);

}  // namespace wexa
