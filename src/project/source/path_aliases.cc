/*
 * Turns a tsconfig's `baseUrl` and `paths` into a list of import prefixes, and uses such a list to
 * turn a file path back into an import specifier. Parsing normalizes targets to project-relative
 * form and sorts them longest first. The reverse mapping takes the first match, so it depends on
 * that order to pick the most specific alias.
 */
#include "project/source/path_aliases.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "project/resolve/site_files.h"
#include "shell/file_read.h"
#include "shell/json_limits.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

std::optional<nlohmann::json> parse_json(std::string_view text) {
  auto value = parse_json_or_discarded(text);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The text without the lines that begin, after white space, with "//".
std::string drop_comment_lines(std::string_view text) {
  std::string out;
  bool first = true;
  while (true) {
    auto eol = text.find('\n');
    auto line = text.substr(0, eol);
    // The '\r' goes too, so kept lines are joined with a plain '\n'.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Only the start of a line is tested, so a "//" inside a value, as in a URL, leaves the line
    // whole.
    if (!trim_white_space_start(line).starts_with("//")) {
      if (!first) out.push_back('\n');
      out.append(line);
      first = false;
    }
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  return out;
}

std::string_view drop_leading_dot_slashes(std::string_view s) {
  while (s.starts_with("./")) s.remove_prefix(2);
  return s;
}

}  // namespace

std::vector<PathAlias> parse_tsconfig_aliases(std::string_view text) {
  auto root = parse_json(text);
  // The strict parse comes first, and the stripped text is tried only when that fails.
  if (!root) root = parse_json(drop_comment_lines(text));
  if (!root || !root->is_object()) return {};
  auto options = root->find("compilerOptions");
  if (options == root->end() || !options->is_object()) return {};

  std::vector<PathAlias> aliases;
  if (auto base = options->find("baseUrl"); base != options->end() && base->is_string()) {
    std::string_view rest = drop_leading_dot_slashes(base->get_ref<const std::string&>());
    while (rest.ends_with('/')) rest.remove_suffix(1);
    // Both "./" and "." name the root and give an empty target; "././src/" is cut to "src" and
    // gets one '/' back.
    if (rest.empty() || rest == ".")
      aliases.push_back({"*", ""});
    else
      aliases.push_back({"*", std::string(rest) + "/"});
  }

  // nlohmann's object keeps its members in byte order of their keys, the order ties keep.
  if (auto paths = options->find("paths"); paths != options->end() && paths->is_object()) {
    for (const auto& [key, value] : paths->items()) {
      // Only the first target of each array is used; later fallbacks are ignored.
      if (!value.is_array() || value.empty() || !value.front().is_string()) continue;
      std::string_view k = key;
      std::string_view t = value.front().get_ref<const std::string&>();
      if (k.size() > 1 && k.ends_with("/*") && t.size() > 1 && t.ends_with("/*")) {
        k.remove_suffix(2);
        t.remove_suffix(2);
        if (t.size() > 1 && t.starts_with("./")) t.remove_prefix(2);
        aliases.push_back({std::string(k) + "/", std::string(t) + "/"});
        continue;
      }
      // A star left on either side is a form the prefix mapping cannot express, such as a lone "*"
      // or a star paired with a plain file.
      if (k.find('*') != std::string_view::npos || t.find('*') != std::string_view::npos) continue;
      if (t.size() > 1 && t.starts_with("./")) t.remove_prefix(2);
      aliases.push_back({std::string(k), std::string(t)});
    }
  }

  // Stability matters: equal lengths keep the base entry ahead of `paths` members, and those in
  // key order.
  std::stable_sort(aliases.begin(), aliases.end(), [](const PathAlias& a, const PathAlias& b) {
    return a.target.size() > b.target.size();
  });
  return aliases;
}

std::vector<PathAlias> read_tsconfig_aliases(const std::filesystem::path& root) {
  auto text = read_regular_file(root / "tsconfig.json", kWholeReadCap);
  if (!text) return {};
  return parse_tsconfig_aliases(*text);
}

std::string component_import_path(std::string_view rel_path, const std::vector<PathAlias>& aliases) {
  std::string specifier(rel_path);
  for (const auto& a : aliases) {
    if (a.alias == "*") continue;
    if (!rel_path.starts_with(a.target)) continue;
    // A target without a closing '/' names one file and must equal the path. "src/config.ts" is a
    // prefix of "src/config.tsx" but must not match it.
    if (!a.target.ends_with('/') && a.target != rel_path) continue;
    specifier = a.alias + std::string(rel_path.substr(a.target.size()));
    break;
  }
  // Runs after the mapping, so aliased and plain paths lose the extension alike; both endings are
  // four bytes long.
  if (specifier.ends_with(".tsx") || specifier.ends_with(".jsx")) specifier.resize(specifier.size() - 4);
  return specifier;
}

}  // namespace wexa
