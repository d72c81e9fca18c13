/*
 * Finds a component's props in source text by plain scanning, without a parser. For declared
 * types, collect gathers and ranks candidate names, brace_blocks pairs the braces of the whole
 * text, and read_body takes the members from the first block after a candidate; candidates are
 * tried by rank until one yields. A destructuring pattern is instead cut at its top-level commas.
 * Types and defaults are kept as source text, not interpreted.
 */
#include "project/source/component_props.h"

#include <algorithm>
#include <set>
#include <utility>

#include "project/source/js_syntax.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

struct Candidate {
  int priority;
  std::size_t pos;  // just after the keyword
};

std::string_view read_identifier(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (true) {
    auto next = identifier_char_end(text, end);
    if (next == end) break;
    end = next;
  }
  return text.substr(pos, end - pos);
}

void collect(std::string_view text, std::string_view keyword, std::string_view component,
             std::vector<Candidate>& out) {
  std::size_t from = 0;
  while (true) {
    auto at = find_text(text, keyword, from);
    if (at == std::string_view::npos) return;
    std::size_t pos = at + keyword.size();
    from = pos;
    auto name = read_identifier(text, pos);
    if (!name.ends_with("Props")) continue;
    int priority = 2;
    // The Props ending is already checked, so a length of component plus 5 means exactly that name
    // plus Props. For Btn, BtnProps gets 0, BtnGroupProps 1 and CardProps 2.
    if (name == "Props" ||
        (name.size() == component.size() + 5 && name.starts_with(component)))
      priority = 0;
    else if (name.starts_with(component))
      priority = 1;
    out.push_back({priority, pos});
  }
}

// The members of one declaration body, line by line.
std::vector<ComponentProp> read_body(std::string_view body) {
  std::vector<ComponentProp> props;
  while (!body.empty()) {
    auto eol = body.find('\n');
    auto line = body.substr(0, eol);
    body = eol == std::string_view::npos ? std::string_view() : body.substr(eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    line = trim_white_space(line);
    while (line.ends_with(',')) line.remove_suffix(1);
    while (line.ends_with(';')) line.remove_suffix(1);
    // Comment lines and index signatures such as [key: string] can contain a colon, so they are
    // dropped before the split at the colon.
    if (line.empty() || line.starts_with("//") || line[0] == '*' || line[0] == '[') continue;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto key = trim_white_space(line.substr(0, colon));
    // A bracket before the first colon marks a method, as in onPick(id: string): void. In onPick:
    // (id) => void it comes after the colon, and the prop is kept.
    if (key.find_first_of("(<") != std::string_view::npos) continue;
    if (key.size() > 8 && key.starts_with("readonly ")) key.remove_prefix(9);
    key = trim_white_space(key);
    bool optional = false;
    if (key.ends_with('?')) {
      optional = true;
      key = trim_white_space(key.substr(0, key.size() - 1));
    }
    if (!is_js_identifier(key)) continue;
    auto type = trim_white_space(line.substr(colon + 1));
    props.push_back({std::string(key), type.empty() ? "unknown" : std::string(type), optional, std::nullopt});
  }
  return props;
}

// Every '{' with the '}' that closes it (none for an unclosed one), found in one pass: the
// counting rule of find_matching_brace is a stack of open braces.
std::vector<std::pair<std::size_t, std::size_t>> brace_blocks(std::string_view text) {
  constexpr auto kOpen = std::string_view::npos;
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      // The stack holds indexes into blocks, since a block is stored at its opening and gets its
      // end later. In {a{b} the '}' closes the inner brace, giving (2, 4), and the outer one keeps
      // npos.
      open.push_back(blocks.size());
      blocks.emplace_back(i, kOpen);
    } else if (text[i] == '}' && !open.empty()) {
      blocks[open.back()].second = i;
      open.pop_back();
    }
  }
  return blocks;
}

}  // namespace

std::optional<std::vector<ComponentProp>> find_props_declaration(std::string_view text,
                                                                 std::string_view component) {
  std::vector<Candidate> candidates;
  collect(text, "interface ", component, candidates);
  collect(text, "type ", component, candidates);
  if (candidates.empty()) return std::nullopt;
  // The sort must be stable: within a rank, interface candidates stay ahead of type candidates,
  // each group in text order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.priority < b.priority; });

  // Many candidates may share the block after them (a file of brace-less `type XProps =` lines
  // before one body), so each block is found and read once.
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  bool have_blocks = false;
  std::set<std::size_t> empty_blocks;
  for (const auto& c : candidates) {
    if (!have_blocks) {
      blocks = brace_blocks(text);
      have_blocks = true;
    }
    // Blocks are stored in order of their opening brace, which the binary search needs. pos is the
    // start of the name, so the hit is the first block opening after it.
    auto it = std::lower_bound(blocks.begin(), blocks.end(), c.pos,
                               [](const auto& block, std::size_t pos) { return block.first < pos; });
    if (it == blocks.end() || it->second == std::string_view::npos) continue;
    auto index = static_cast<std::size_t>(it - blocks.begin());
    if (empty_blocks.contains(index)) continue;
    auto props = read_body(text.substr(it->first + 1, it->second - it->first - 1));
    if (!props.empty()) return props;
    empty_blocks.insert(index);
  }
  return std::nullopt;
}

std::vector<ComponentProp> parse_destructured_props(std::string_view pattern) {
  std::vector<std::string_view> pieces;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    switch (pattern[i]) {
      case '(': case '[': case '{': case '<': ++depth; break;
      case ')': case ']': case '}': case '>': --depth; break;
      case ',':
        // The '>' of an arrow lowers depth too, so it can drop below zero. In f = () => {}, b the
        // depth at the comma is -1, and the pattern still splits there.
        if (depth <= 0) {
          pieces.push_back(pattern.substr(start, i - start));
          start = i + 1;
        }
        break;
      default: break;
    }
  }
  pieces.push_back(pattern.substr(start));

  std::vector<ComponentProp> props;
  for (auto piece : pieces) {
    piece = trim_white_space(piece);
    if (piece.empty() || (piece.size() > 2 && piece.starts_with("..."))) continue;
    std::string_view name_part = piece;
    std::optional<std::string> default_value;
    if (auto eq = piece.find('='); eq != std::string_view::npos) {
      name_part = trim_white_space(piece.substr(0, eq));
      default_value = std::string(trim_white_space(piece.substr(eq + 1)));
    }
    // The default is already cut off, so title: heading = 'x' gives title here. Without a colon,
    // find returns npos and the whole name is kept.
    auto name = trim_white_space(name_part.substr(0, name_part.find(':')));
    if (!is_js_identifier(name)) continue;
    bool optional = default_value.has_value();
    props.push_back({std::string(name), "unknown", optional, std::move(default_value)});
  }
  return props;
}

}  // namespace wexa
