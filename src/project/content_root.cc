/*
 * Finds the folder inside a picked directory where its notes live. resolve_content_root makes the
 * path canonical and gives it back as it is when no Astro configuration sits directly in it.
 * Otherwise an ordered row of rules runs and the first that fits answers: Markdown pages beside a
 * src/content without notes, the folder shared by the collections' bases, a fixed list of usual
 * folders, the pages again, and last the site itself. content_base_parent works on text alone; its
 * caller checks the folder on disk.
 */
#include "project/content_root.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "project/source/config_files.h"
#include "project/source/text_scan.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"

namespace wexa {
namespace {

constexpr std::size_t kConfigReadLimit = 512000;

bool is_folder(const std::filesystem::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::filesystem::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat looks at the link itself, so a dangling link still counts as an entry here, while
// is_folder and is_regular_file follow links and read a failed stat as false.
bool entry_exists(const std::filesystem::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::size_t skip_space(std::string_view t, std::size_t i) {
  while (i < t.size() && is_ascii_space(t[i])) ++i;
  return i;
}

std::string_view drop_leading_dot_slashes(std::string_view s) {
  while (s.starts_with("./")) s.remove_prefix(2);
  return s;
}

// The quoted `base:` values of the text, normalised, first-seen order, without repeats.
std::vector<std::string> base_values(std::string_view t) {
  std::vector<std::string> values;
  std::size_t from = 0;
  // Nothing in the loop assigns `from`, so each `continue` relies on find_next_identifier to move
  // it past the hit.
  for (auto at = find_next_identifier(t, "base", from); at != std::string_view::npos;
       at = find_next_identifier(t, "base", from)) {
    auto i = skip_space(t, at + 4);
    if (i >= t.size() || t[i] != ':') continue;
    i = skip_space(t, i + 1);
    if (i >= t.size() || (t[i] != '"' && t[i] != '\'' && t[i] != '`')) continue;
    auto close = t.find(t[i], i + 1);
    if (close == std::string_view::npos) continue;
    auto value = t.substr(i + 1, close - i - 1);
    // Only the fixed part before `${` is known. `./src/content/${name}` ends up as `src/content`;
    // `./lib/${name}` leaves `lib/`, which is too short, and is skipped.
    if (auto marker = value.find("${"); marker != std::string_view::npos) {
      value = value.substr(0, marker);
      auto fixed = drop_leading_dot_slashes(value);
      if (fixed.size() < 11 || !fixed.starts_with("src/content")) continue;
    }
    std::string v(value);
    // Backslashes are turned first, or `.\src` would keep its dot prefix.
    std::replace(v.begin(), v.end(), '\\', '/');
    std::string_view s = drop_leading_dot_slashes(v);
    while (s.starts_with('/')) s.remove_prefix(1);
    while (s.ends_with('/')) s.remove_suffix(1);
    if (s.empty() || std::find(values.begin(), values.end(), s) != values.end()) continue;
    values.emplace_back(s);
  }
  return values;
}

// Gives at least one part, even for an empty string, so the caller can pop the last one unasked.
// The parts point into the text behind `s`.
std::vector<std::string_view> segments(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    auto slash = s.find('/');
    out.push_back(s.substr(0, slash));
    if (slash == std::string_view::npos) break;
    s.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

// Drops the last segment of every value and keeps the leading segments they all share:
// `content/blog` and `content/notes` give `content`, `src/data/a` and `lib/b` give nothing, and so
// does a single `docs`.
std::string content_base_parent(std::string_view config_text) {
  auto values = base_values(strip_comments(config_text));
  if (values.empty()) return {};
  // Bases inside src/content leave that folder to the fallback; one that climbs out is no guide.
  for (const auto& v : values)
    if (v == "src/content" || v.starts_with("src/content/") || v.find("..") != std::string::npos) return {};

  std::vector<std::string_view> shared;
  bool first = true;
  for (const auto& v : values) {
    auto parts = segments(v);
    parts.pop_back();  // the collection's own folder
    if (first) {
      shared = parts;
      first = false;
      continue;
    }
    auto end = std::mismatch(shared.begin(), shared.end(), parts.begin(), parts.end()).first;
    shared.erase(end, shared.end());
  }
  std::string parent;
  for (auto part : shared) {
    if (!parent.empty()) parent.push_back('/');
    parent.append(part);
  }
  return parent;
}

std::expected<std::string, std::string> resolve_content_root(const std::filesystem::path& dir) {
  auto canonical = canonical_path(dir);
  if (!canonical) return std::unexpected(canonical.error());
  const auto& d = *canonical;

  bool is_site = std::any_of(kAstroConfigCandidates.begin(), kAstroConfigCandidates.end(),
                             [&](std::string_view name) { return entry_exists(d / name); });
  if (!is_site) return path_display(d);

  const auto src_content = d / "src" / "content";
  const auto src_pages = d / "src" / "pages";

  std::optional<std::string> config_text;
  // Only a regular file is read: opening a FIFO of that name would wait for a writer.
  if (auto config = find_first_existing(d, kContentConfigCandidates); config && is_regular_file(*config))
    config_text = read_text_limited(*config, kConfigReadLimit);
  // A plain text match, stricter than base_values: `base :` with a space is no mention here.
  bool has_base = config_text && strip_comments(*config_text).find("base:") != std::string::npos;
  bool content_is_folder = is_folder(src_content);

  // Lazily, and once: the pages' notes are asked about in two steps.
  std::optional<bool> pages_have_notes;
  auto pages_notes = [&] {
    if (!pages_have_notes) pages_have_notes = dir_has_notes(src_pages, 3);
    return *pages_have_notes;
  };

  // The note searches walk folders, so they come last in the chain. A `base:` mention turns the
  // rule off, since the collections may then live elsewhere.
  if (!has_base && content_is_folder && !dir_has_notes(src_content, 4) && pages_notes())
    return path_display(src_pages);

  if (content_is_folder && config_text) {
    auto parent = content_base_parent(*config_text);
    if (!parent.empty()) {
      auto candidate = join_relative(d, parent);
      if (is_folder(candidate) && dir_has_notes(candidate, 4)) return path_display(candidate);
    }
  }

  // src/content is accepted even without notes; the others need some.
  for (std::string_view rel : {"src/content", "content", "src/data", "src/pages/posts", "src/pages/blog"}) {
    auto folder = join_relative(d, rel);
    if (!is_folder(folder)) continue;
    if (rel == "src/content" || dir_has_notes(folder, 4)) return path_display(folder);
  }

  if (!has_base && pages_notes()) return path_display(src_pages);
  return path_display(d);
}

}  // namespace wexa
