#pragma once
// The tags of the vault's notes: counting them for the tags panel, and renaming, merging or
// removing one across every note.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

struct NoteSummary;

struct TagCount {
  std::string tag;  // the variant written most often
  std::uint32_t count = 0;
};

/// A tag as written, trimmed, every leading '#' removed, trimmed again.
std::string clean_tag(std::string_view raw);

/// The cleaned tags of one note's front matter, from the key `tags` only: the string and number
/// elements of an array, the comma pieces of a string, or a number as its number text.
std::vector<std::string> note_tags(const json& front_matter);

/// One entry per tag, letter-case variants counted together and shown in the variant written
/// most (ties: the smallest in byte order); the highest counts first, equal counts by the
/// lower-cased tag.
std::vector<TagCount> count_tags(const std::vector<NoteSummary>& notes);

/// The list_tags command: [{tag, count}] over the notes of the vault. Fails only with the
/// open-project gate's sentences.
std::expected<ordered_json, std::string> list_tags(std::string_view vault);

/// What one rename does to each note: the tag `from` (cleaned, lower-cased) becomes `to`, or
/// goes when `to` cleans to nothing.
struct TagRename {
  std::string source_key;
  std::string target_key;                  // empty when the tag is removed
  std::optional<std::string> target_text;  // the YAML of the cleaned `to`
};

/// "empty tag" when `from` cleans to nothing.
std::expected<TagRename, std::string> make_tag_rename(std::string_view from, std::string_view to);

/// The note's new text, or none when the rename leaves it alone: the note must open with a
/// closed front-matter block holding a `tags:` line (an inline list, a comma list or a block
/// list of items) with an item that matches. Only that line and its item lines change.
std::optional<std::string> rename_tag_in_text(std::string_view text, const TagRename& rename);

/// The rename_tag command: every Markdown note of the vault that list_vault_files yields, in
/// that order, read, edited and written when its bytes change; {changed, skipped}. A write
/// goes unrecorded, so the watcher reports it and open tabs follow the new text. A note the
/// rename would change whose real path lies outside the vault is never written: it is skipped
/// like an unreadable one.
/// A failed write stops the walk with the rewrite_failure sentence.
std::expected<ordered_json, std::string> rename_tag(std::string_view vault, std::string_view from,
                                                    std::string_view to);

}  // namespace wexa
