/*
 * Finds the dependencies a user added to a site's package.json and writes them into the new
 * release's text. JSON parsing is used to decide which names belong to the user, while the writing
 * works on the raw text, so formatting outside the touched section survives. merge_package_json
 * handles one section after the other, and each pass reads the text the previous one left. For
 * each section it collects the user's members, merges them with the release's, renders the object
 * and splices it in.
 */
#include "theme_update/package_merge.h"

#include <algorithm>
#include <array>
#include <utility>

namespace wexa {
namespace {

using nlohmann::json;

// A name found in any of these four counts as known to a release, even if the site lists it in a
// different section.
constexpr std::array<const char*, 4> kDependencySections = {"dependencies", "devDependencies", "peerDependencies",
                                                            "optionalDependencies"};
// The user's own peer and optional dependencies are not put back.
constexpr std::array<const char*, 2> kRestoredSections = {"dependencies", "devDependencies"};

using Members = std::vector<std::pair<std::string, std::string>>;

// Bad input gives a discarded value instead of an exception, so callers must check is_discarded()
// first.
json parse(std::string_view text) { return json::parse(text, nullptr, /*allow_exceptions=*/false); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Escapes quotes and backslashes but leaves non-ASCII letters as they are; invalid UTF-8 is
// replaced instead of throwing.
std::string json_string(const std::string& s) {
  return json(s).dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

// Takes the leading white space of the first indented line that starts with a quote, normally the
// first member of the root object. A line holding a tab and then "name" gives one tab; "{}" has no
// such line and gives two spaces.
std::string indent_unit(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    auto nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    if (i > 0 && i < line.size() && line[i] == '"') return std::string(line.substr(0, i));
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return "  ";
}

// Members get two units and the closing brace one, because the section sits one level below the
// root. The opening brace gets none, since it follows the key on the same line.
std::string render(const Members& members, const std::string& unit) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += unit + unit + json_string(members[i].first) + ": " + json_string(members[i].second);
    if (i + 1 < members.size()) out += ',';
    out += '\n';
  }
  out += unit + "}";
  return out;
}

// Index after the string that opens at `i`.
std::size_t skip_string(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    // Steps over the escaped character, so that \" does not end the string.
    if (t[i] == '\\') ++i;
    else if (t[i] == '"') return i + 1;
  }
  return t.size();
}

// The index of the bracket that closes the one at `open`, or npos.
std::size_t closing_brace(std::string_view t, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < t.size();) {
    char c = t[i];
    if (c == '"') {
      // Brackets inside strings must not change the depth.
      i = skip_string(t, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      if (--depth == 0) return i;
    }
    ++i;
  }
  return std::string_view::npos;
}

// Replaces the object under a root-level key, or appends the key when no such object is found. The
// text must already have parsed as JSON, since the scan counts brackets without checking that
// their kinds match.
std::optional<std::string> splice(const std::string& text, const std::string& key, const std::string& rendered,
                                  const std::string& unit) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '"') {
      std::size_t end = skip_string(text, i);
      // Depth 1 means directly inside the root object, so a nested member of the same name is
      // passed over.
      if (depth == 1 && end - i >= 2 && std::string_view(text).substr(i + 1, end - i - 2) == key) {
        std::size_t j = end;
        while (j < text.size() && is_space(text[j])) ++j;
        // The colon tells a key from a value: in {"name": "dependencies"} the second string has
        // none after it and is skipped.
        if (j < text.size() && text[j] == ':') {
          ++j;
          while (j < text.size() && is_space(text[j])) ++j;
          if (j < text.size() && text[j] == '{') {
            auto close = closing_brace(text, j);
            if (close != std::string_view::npos) return text.substr(0, j) + rendered + text.substr(close + 1);
          }
        }
      }
      i = end;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') --depth;
    ++i;
  }

  // No section object to replace: a new member at the end of the root object.
  std::size_t last = text.size();
  while (last > 0 && is_space(text[last - 1])) --last;
  // A root that is not an object has no place for a member; the caller then keeps its text
  // unchanged.
  if (last == 0 || text[last - 1] != '}') return std::nullopt;
  std::size_t head_end = last - 1;
  while (head_end > 0 && is_space(text[head_end - 1])) --head_end;
  // White space before the closing brace is dropped and one line break written instead, while the
  // tail keeps whatever followed the brace, such as final newlines.
  std::string head = text.substr(0, head_end);
  std::string tail = text.substr(last - 1);
  std::string out = head;
  // An empty root ends in its opening brace here and must not get a comma.
  if (!head.ends_with('{')) out += ',';
  out += "\n" + unit + json_string(key) + ": " + rendered + "\n" + tail;
  return out;
}

}  // namespace

// Gives an empty set when the root is not an object, and skips sections that are not objects.
std::set<std::string> dependency_names(const json& package) {
  std::set<std::string> names;
  if (!package.is_object()) return names;
  for (const char* section : kDependencySections) {
    auto it = package.find(section);
    if (it == package.end() || !it->is_object()) continue;
    for (const auto& [name, value] : it->items()) names.insert(name);
  }
  return names;
}

// A site dependency counts as the user's own if its value is a string and neither release names
// it. One that the base had and the new release lacks was dropped by the theme, so it stays out. A
// base that is not valid JSON acts like no base at all.
PackageMerge merge_package_json(std::string_view site, const std::optional<std::string_view>& base,
                                std::string_view fresh) {
  PackageMerge result{std::string(fresh), {}};
  const json s = parse(site);
  const json n = parse(fresh);
  if (s.is_discarded() || n.is_discarded()) return result;
  const auto known = dependency_names(n);
  std::set<std::string> base_names;
  if (base) {
    json b = parse(*base);
    if (!b.is_discarded()) base_names = dependency_names(b);
  }

  for (const char* section : kRestoredSections) {
    Members own;
    if (s.is_object()) {
      auto it = s.find(section);
      if (it != s.end() && it->is_object())
        for (const auto& [name, value] : it->items())
          if (value.is_string() && !known.contains(name) && !base_names.contains(name))
            own.emplace_back(name, value.get<std::string>());
    }
    if (own.empty()) continue;
    // Sets the byte order in which the names are later reported.
    std::sort(own.begin(), own.end());

    Members merged;
    // Parsed again for each section, because the previous pass may have changed the text.
    const json current = parse(result.text);
    if (!current.is_discarded() && current.is_object()) {
      auto it = current.find(section);
      if (it != current.end() && it->is_object()) {
        bool all_strings = true;
        for (const auto& [name, value] : it->items()) {
          if (!value.is_string()) all_strings = false;
          else merged.emplace_back(name, value.get<std::string>());
        }
        // A member the theme wrote in another form would be lost by a re-rendering.
        if (!all_strings) continue;
      }
    }
    merged.insert(merged.end(), own.begin(), own.end());
    // No name can occur twice, since names the release knows were filtered out of the user's list.
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const auto unit = indent_unit(result.text);
    // Names are reported only once the splice has worked, so deps_kept matches what the text
    // contains.
    if (auto spliced = splice(result.text, section, render(merged, unit), unit)) {
      result.text = std::move(*spliced);
      for (auto& [name, version] : own) result.deps_kept.push_back(name);
    }
  }
  return result;
}

}  // namespace wexa
