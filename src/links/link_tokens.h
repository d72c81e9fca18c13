#pragma once
// Finding links in one line of a note, and the walk over a note's lines that skips fenced
// code. Small text scanners, not a Markdown parser: inline code and comments are scanned like
// prose. Spans are byte offsets within the line.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wexa {

struct TargetSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const TargetSpan&) const = default;
};

struct WikiSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool embed = false;
  bool operator==(const WikiSpan&) const = default;
};

/// The destination of every "](" on the line, title dropped; `<...>` may hold spaces. A
/// destination whose ')' never comes ends the line's search.
std::vector<TargetSpan> find_markdown_link_targets(std::string_view line);

/// The target of every [[...]] (up to '|' or '#'), untrimmed, with ![[...]] marked embed.
std::vector<WikiSpan> find_wikilinks(std::string_view line);

/// The quoted value of every `src=` and then every `href=` on the line (ASCII case ignored, also
/// at the end of a longer name such as `data-src=`), in double or single quotes; a value whose
/// quote never closes, an unquoted one and an empty one give nothing.
std::vector<TargetSpan> find_attribute_values(std::string_view line);

/// Empty, "#...", "//...", or a ':' before the first '#': never a file of the vault.
bool is_non_note_target(std::string_view target);

/// The line starts, after leading white space, with ``` or ~~~: it opens or closes a fence.
bool is_fence_line(std::string_view line);

/// One line of a note: its text without the line ending, its 1-based number, the byte offset
/// of its start in the note, and whether it is scanned (not a fence line, not inside a fence).
struct NoteLine {
  std::string_view text;
  std::uint32_t number = 0;
  std::size_t offset = 0;
  std::size_t length_with_ending = 0;
  bool scanned = false;
};

/// Visits every line (split at '\n', a '\r' before it part of the ending). A line that starts,
/// after leading white space, with ``` or ~~~ opens or closes a fence, either kind closing
/// either.
class LineWalk {
 public:
  explicit LineWalk(std::string_view text) : text_(text) {}
  /// False after the last line.
  bool next(NoteLine& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t number_ = 0;
  bool in_fence_ = false;
};

}  // namespace wexa
