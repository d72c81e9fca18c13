/*
 * Merges a user's marked settings into a new release's configuration text. Markers and blocks are
 * located as byte ranges in the site's text, the new text and, if given, the base text both came
 * from. Each of the user's ranges is compared by content with the other two, and those that really
 * differ become replacements aimed at ranges of the new text. These are sorted by place and
 * spliced in one pass, so bytes outside them come from the new release unchanged. The ranges fit
 * just the text they were read from and must not be mixed.
 */
#include "theme_update/carry_settings.h"

#include <algorithm>

#include "shell/text_helpers.h"

namespace wexa {
namespace {

// A view into the scanned text, which must outlive it. The offset turns a position in the line
// into one in the whole text.
struct Line {
  std::string_view text;  // without its LF; a CR before it stays
  std::size_t offset = 0;
};

// Gives at least one line, even for empty text, and a final LF adds an empty last line: "a\n"
// gives "a" at 0 and "" at 2.
std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (true) {
    auto nl = text.find('\n', at);
    if (nl == std::string_view::npos) {
      lines.push_back({text.substr(at), at});
      break;
    }
    lines.push_back({text.substr(at, nl - at), at});
    at = nl + 1;
  }
  return lines;
}

// A fixed ASCII set, so neither the locale nor the bytes of UTF-8 letters affect what is trimmed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

// Skips a quoted string starting at `i` (the quote); answers the index after it. Single and
// double quotes end unclosed at a LF, which is left for the caller to see.
std::size_t skip_string(std::string_view t, std::size_t i) {
  const char quote = t[i++];
  while (i < t.size()) {
    char c = t[i];
    if (c == '\\') {
      // Steps over the escaped character, so \" does not close the string. With a backslash as the
      // last byte this passes the end of the text, which is why the function answers t.size() and
      // not `i`.
      i += 2;
      continue;
    }
    if (c == quote) return i + 1;
    if (c == '\n' && quote != '`') return i;
    if (quote == '`' && c == '$' && i + 1 < t.size() && t[i + 1] == '{') {
      // A "${...}" part may hold quotes and braces of its own, so braces are counted until its own
      // closes. In `/${ {x: 1}.x }` the count goes 1, 2, 1, 0, and the scan then goes on inside
      // the template.
      int braces = 1;
      i += 2;
      while (i < t.size() && braces > 0) {
        if (t[i] == '{') ++braces;
        else if (t[i] == '}') --braces;
        ++i;
      }
      continue;
    }
    ++i;
  }
  return t.size();
}

// The end of the value that starts at `start`: before the character that ends it at depth 0.
std::size_t value_end(std::string_view t, std::size_t start) {
  // One count serves all three kinds of bracket. In "[1, 2], b" the first comma is at depth 1 and
  // is passed over; "]" brings the depth back to 0 and the next comma ends the value as "[1, 2]".
  int depth = 0;
  std::size_t i = start;
  while (i < t.size()) {
    char c = t[i];
    if (c == '"' || c == '\'' || c == '`') {
      // Brackets and commas inside a string must not count.
      i = skip_string(t, i);
      continue;
    }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      auto close = t.find("*/", i + 2);
      i = close == std::string_view::npos ? t.size() : close + 2;
      continue;
    }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      // Outside brackets a line comment ends the value; inside them it is skipped with its line,
      // so a "]" in it closes nothing.
      if (depth == 0) return i;
      auto nl = t.find('\n', i);
      i = nl == std::string_view::npos ? t.size() : nl + 1;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    else if (c == ')' || c == ']' || c == '}') {
      // This bracket belongs to the object around the value: in "{ a: 1 }" the value of a stops
      // before "}".
      if (depth == 0) return i;
      --depth;
    } else if ((c == ',' || c == ';' || c == '\n') && depth == 0) {
      return i;
    }
    ++i;
  }
  return t.size();
}

// A comment line: after leading white space it begins with "//", "/*", "*" or "{/*".
bool is_comment_line(std::string_view line) {
  auto s = line;
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s.starts_with("//") || s.starts_with("/*") || s.starts_with("*") || s.starts_with("{/*");
}

bool is_block_name(std::string_view name) {
  // all_of is true for an empty range, so an empty name needs its own refusal.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The form in which values are compared: trimmed lines that are not blank, joined by LF. "
// a\r\n\n b" becomes "a\nb", so a new indentation or other line ends are no change.
std::string content_lines(std::string_view text) {
  std::string out;
  bool first = true;
  for (const auto& line : lines_of(text)) {
    auto t = trim(line.text);
    if (t.empty()) continue;
    if (!first) out += '\n';
    out += t;
    first = false;
  }
  return out;
}

// Plain decimal numbers with optional sign, fraction and exponent. Digits on both sides of the
// point are counted together, so ".5" and "5." pass and "." fails. "0x1F" stops at the x, short of
// the end, and is refused.
bool is_number(std::string_view v) {
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == v.size();
}

// `text` is the user's and `range` the place in the new release's text that it fills. A block's
// key keeps its brackets, which later tells it from a setting.
struct Replacement {
  std::string text;
  TextRange range;
  std::string key;
};

std::string_view slice(std::string_view t, TextRange r) { return t.substr(r.first, r.second - r.first); }

}  // namespace

ConfigMarkers read_config_markers(std::string_view text) {
  ConfigMarkers markers;
  const auto lines = lines_of(text);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const auto& line = lines[li];
    auto name = config_marker_name(line.text);
    if (!name) continue;
    const std::string tag = "[CONFIG:" + *name + "]";

    std::optional<std::size_t> start;
    auto comment = find_line_comment(line.text);
    auto inline_value = js_key_value_start(line.text);
    // The inline form needs the tag inside the line's comment and a value that starts before that
    // comment. Otherwise the marker is taken to stand above its value.
    if (comment && line.text.substr(*comment).find(tag) != std::string_view::npos && inline_value &&
        *inline_value < *comment) {
      start = line.offset + *inline_value;
    } else {
      // Above: up to two blank or "//" lines may stand between the marker and its value.
      for (std::size_t k = 1; k <= 3 && li + k < lines.size(); ++k) {
        auto candidate = lines[li + k].text;
        bool skippable = is_blank(candidate) || trim(candidate).starts_with("//");
        if (skippable) {
          if (k == 3) break;
          continue;
        }
        // The first line that is neither blank nor a "//" comment decides. If no key and value are
        // found on it, the marker is dropped rather than tied to something further down.
        if (auto v = js_key_value_start(candidate)) start = lines[li + k].offset + *v;
        break;
      }
    }
    if (!start) continue;

    // Scans the whole text, not the line, so an array or object over several lines is taken up to
    // its closing bracket. The white space before the end character is then cut off.
    std::size_t end = value_end(text, *start);
    while (end > *start && is_space(text[end - 1])) --end;
    if (end == *start) continue;
    // In "title: string ;" the trimmed value ends before the space, so spaces are passed over to
    // find the ";".
    std::size_t after = end;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
    // "title: string;" is a type member, not a value.
    if (after < text.size() && text[after] == ';') continue;
    // Overwrites an earlier marker of the name; a later one that was skipped above leaves the
    // earlier range standing.
    markers[*name] = {*start, end};
  }
  return markers;
}

std::optional<std::string> block_marker_name(std::string_view line, std::string_view suffix) {
  if (!is_comment_line(line)) return std::nullopt;
  auto at = line.find(suffix);
  if (at == std::string_view::npos) return std::nullopt;
  // The nearest "[" before the suffix opens the name, so " * [X][B_END]" gives "B".
  auto open = line.substr(0, at).rfind('[');
  if (open == std::string_view::npos) return std::nullopt;
  auto name = line.substr(open + 1, at - open - 1);
  if (!is_block_name(name)) return std::nullopt;
  return std::string(name);
}

ConfigBlocks read_config_blocks(std::string_view text) {
  ConfigBlocks blocks;
  // Blocks started but not yet ended, by name, so blocks of different names may nest or cross. A
  // second start of the same name moves the start down.
  std::map<std::string, std::size_t> open;
  for (const auto& line : lines_of(text)) {
    if (auto name = block_marker_name(line.text, "_START]")) {
      // Content begins after the marker line's LF; the min covers a marker on a last line that has
      // none.
      open[*name] = std::min(line.offset + line.text.size() + 1, text.size());
      continue;
    }
    auto name = block_marker_name(line.text, "_END]");
    if (!name) continue;
    auto it = open.find(*name);
    if (it == open.end()) continue;
    std::size_t content_start = it->second;
    open.erase(it);
    // Ends where the end marker's line begins, so the content keeps its last LF. In "//
    // [LINKS_START]\nnew\n// [LINKS_END]\n" the range is 17 to 21, which is "new\n".
    if (line.offset >= content_start) blocks[*name] = {content_start, line.offset};
  }
  return blocks;
}

// Strings, arrays and objects are told by their first character; booleans and numbers must match
// as a whole.
std::string json_value_kind(std::string_view value) {
  auto v = trim(value);
  if (v.empty()) return "other";
  char c = v.front();
  if (c == '"' || c == '\'' || c == '`') return "string";
  if (c == '[') return "array";
  if (c == '{') return "object";
  if (v == "true" || v == "false") return "bool";
  if (is_number(v)) return "number";
  return "other";
}

bool setting_values_equal(std::string_view a, std::string_view b) { return content_lines(a) == content_lines(b); }

// For a setting the order of checks matters: missing in the new text, equal to the new value,
// unchanged since the base, and just then a different kind. A value the user never changed is thus
// not reported as lost when the theme changes its kind.
CarryResult carry_settings(std::string_view site, const std::optional<std::string_view>& base, std::string_view fresh) {
  const auto ms = read_config_markers(site);
  const auto mn = read_config_markers(fresh);
  const auto bs = read_config_blocks(site);
  const auto bn = read_config_blocks(fresh);
  ConfigMarkers mb;
  ConfigBlocks bb;
  if (base) {
    mb = read_config_markers(*base);
    bb = read_config_blocks(*base);
  }

  CarryResult result;
  std::vector<Replacement> replacements;
  for (const auto& [name, range] : ms) {
    auto user = slice(site, range);
    auto in_new = mn.find(name);
    if (in_new == mn.end()) {
      result.not_carried.push_back({name, "gone"});
      continue;
    }
    auto theirs = slice(fresh, in_new->second);
    if (setting_values_equal(user, theirs)) continue;
    // Still the old default, so the theme's new one may take over. Without a base this cannot be
    // known, and each difference counts as the user's.
    if (auto b = mb.find(name); base && b != mb.end() && setting_values_equal(slice(*base, b->second), user)) continue;
    if (json_value_kind(user) == json_value_kind(theirs))
      replacements.push_back({std::string(user), in_new->second, name});
    else
      result.not_carried.push_back({name, "kind"});
  }
  for (const auto& [name, range] : bs) {
    auto user = slice(site, range);
    const std::string key = "[" + name + "]";
    auto in_new = bn.find(name);
    if (in_new == bn.end()) {
      // An empty block that disappeared held nothing to lose, so it is not reported.
      if (!is_blank(user)) result.not_carried.push_back({key, "gone"});
      continue;
    }
    if (setting_values_equal(user, slice(fresh, in_new->second))) continue;
    if (auto b = bb.find(name); base && b != bb.end() && setting_values_equal(slice(*base, b->second), user)) continue;
    // Blocks are free lines with no kind to compare, so a changed one goes in whole.
    replacements.push_back({std::string(user), in_new->second, key});
  }

  // The splice below moves forward through the new text once, so replacements must come in order
  // of place. At an equal start a setting stays ahead of a block, as it was added first.
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.range.first < b.range.first; });
  std::size_t p = 0;
  for (const auto& r : replacements) {
    // `p` is the end of the last replaced range. A range that starts before it lies in bytes
    // already replaced, so it is reported and not written twice.
    if (r.range.first < p) {
      result.not_carried.push_back({r.key, "overlap"});
      continue;
    }
    result.text.append(fresh.substr(p, r.range.first - p));
    result.text += r.text;
    p = r.range.second;
    if (r.key.size() >= 2 && r.key.front() == '[' && r.key.back() == ']')
      result.blocks.push_back(r.key.substr(1, r.key.size() - 2));
    else
      result.carried.push_back(r.key);
  }
  // The rest after the last replacement; with no replacements `p` is 0 and the result is the new
  // text itself.
  result.text.append(fresh.substr(p));
  return result;
}

}  // namespace wexa
