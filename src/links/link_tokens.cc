/*
 * Finds link targets in single lines by searching for their opening marks, and cuts a note into
 * lines while tracking code fences. The finders return byte spans into the line they were given
 * and drop empty targets. They know nothing of fences: a caller takes lines from LineWalk in order
 * and has to heed `scanned` itself.
 */
#include "links/link_tokens.h"

#include <string>

#include "shell/unicode_chars.h"

namespace wexa {

std::vector<TargetSpan> find_markdown_link_targets(std::string_view line) {
  std::vector<TargetSpan> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = line.find("](", from);
    if (open == std::string_view::npos) return out;
    const std::size_t s = open + 2;
    if (s >= line.size()) return out;
    if (line[s] == '<') {
      const std::size_t close = line.find('>', s + 1);
      if (close == std::string_view::npos) {
        // An unclosed '<' gives up this link only: the search goes on behind it, so "[a](<x
        // [b](y)" still yields "y".
        from = s;
        continue;
      }
      if (close > s + 1) out.push_back({s + 1, close});
      from = close + 1;
      continue;
    }
    // Starts at 1 for the bracket already passed, so in "(notes/a_(b).md)" the first ')' only
    // lowers the depth from 2 and the second ends the link.
    int depth = 1;
    std::size_t e = s;
    for (; e < line.size(); ++e) {
      if (line[e] == '(') {
        ++depth;
      } else if (line[e] == ')') {
        if (depth == 1) break;
        --depth;
      }
    }
    if (e >= line.size()) return out;
    // The target ends at the first white space, which drops a title. It is read by code point, so
    // a no-break space ends it too; a leading space leaves nothing.
    std::size_t end = s;
    while (end < e && !is_white_space(code_point_at(line, end).value)) end = code_point_at(line, end).next;
    // Keeps the span before the ')' even if the last step went beyond it.
    if (end > e) end = e;
    if (end > s) out.push_back({s, end});
    from = e + 1;
  }
}

std::vector<WikiSpan> find_wikilinks(std::string_view line) {
  std::vector<WikiSpan> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t b = line.find("[[", from);
    if (b == std::string_view::npos) return out;
    const std::size_t c = line.find("]]", b + 2);
    if (c == std::string_view::npos) return out;
    const bool embed = b > 0 && line[b - 1] == '!';
    std::size_t end = line.find_first_of("|#", b + 2);
    // A '|' or '#' after the "]]" belongs to later text, so the target stops at the close.
    if (end == std::string_view::npos || end > c) end = c;
    if (end > b + 2) out.push_back({b + 2, end, embed});
    from = c + 2;
  }
}

std::vector<TargetSpan> find_attribute_values(std::string_view line) {
  // Only ASCII letters are lowered, byte for byte, so offsets found in the copy hold in `line`.
  std::string lower(line);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<TargetSpan> out;
  for (const std::string_view name : {"src=", "href="}) {
    for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
      const std::size_t q = at + name.size();
      if (q >= line.size() || (line[q] != '"' && line[q] != '\'')) continue;
      const std::size_t close = line.find(line[q], q + 1);
      if (close == std::string_view::npos) continue;
      if (close > q + 1) out.push_back({q + 1, close});
    }
  }
  return out;
}

bool is_non_note_target(std::string_view target) {
  if (target.empty() || target.starts_with('#') || target.starts_with("//")) return true;
  // Only the part before '#' counts: "a.md#x:y" may be a note, "C:/notes/a.md" may not.
  return target.substr(0, target.find('#')).find(':') != std::string_view::npos;
}

bool is_fence_line(std::string_view line) {
  const std::string_view lead = trim_white_space_start(line);
  return lead.starts_with("```") || lead.starts_with("~~~");
}

bool LineWalk::next(NoteLine& line) {
  // Text ending in '\n' gives no empty line after it.
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', pos_);
  const std::size_t after = end == std::string_view::npos ? text_.size() : end + 1;
  if (end == std::string_view::npos) end = text_.size();
  std::string_view body = text_.substr(pos_, end - pos_);
  // Without a '\n' behind it, a '\r' stays in the text.
  if (end < text_.size() && body.ends_with('\r')) body.remove_suffix(1);
  line.text = body;
  line.number = ++number_;
  line.offset = pos_;
  line.length_with_ending = after - pos_;
  pos_ = after;
  if (is_fence_line(body)) {
    // An unclosed fence leaves every later line unscanned.
    in_fence_ = !in_fence_;
    line.scanned = false;
  } else {
    line.scanned = !in_fence_;
  }
  return true;
}

}  // namespace wexa
