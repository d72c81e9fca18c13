#pragma once
// The full-text search of the vault's notes: every search walks the vault and reads the notes
// afresh, scores the notes that satisfy the query and answers a ranked list of hits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "links/search_query.h"
#include "shell/result.h"

namespace wexa {

/// One element of the answer: a matching line, or line 0 for a note found by its file name.
struct SearchHit {
  std::string path;      // display form
  std::string rel_path;  // '/' separators, the file system's letter case
  std::uint32_t line = 0;
  std::string snippet;   // at most 160 characters of the trimmed line, or the file name
  bool title_hit = false;
};

ordered_json hit_json(const SearchHit& hit);

/// What one matching note gives.
struct NoteMatch {
  std::vector<SearchHit> hits;  // at most 3, in line order
  std::uint64_t score = 0;
  bool title_hit = false;
};

/// The note with text `text` (already cut at 1 MiB, decoded, byte-order mark dropped) against
/// `query`; none when it does not match. Path and file filters are the caller's.
std::optional<NoteMatch> match_note_text(const SearchQuery& query, std::string_view path, std::string_view rel_path,
                                         std::string_view text);

/// The first character position (in the line as read) where a term matches, comparing each
/// line character, or the first character of its lower-case mapping, with the term's.
std::optional<std::size_t> first_match_position(std::string_view line, const std::vector<std::string>& terms);

/// The trimmed line when it has at most 160 characters, else the 160 characters around
/// `match` (a character position in the untrimmed line).
std::string search_snippet(std::string_view line, std::size_t match);

/// The search_notes command. A trimmed query under 2 characters answers [] without looking at
/// the vault; otherwise the vault passes the open-project gate first.
Result search_notes(std::string_view vault, std::string_view query, std::uint64_t limit);

}  // namespace wexa
