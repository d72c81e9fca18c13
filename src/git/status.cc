/*
 * Reads the changes of a repository from git's porcelain v2 output, marks those outside the site's
 * content and writes the result as JSON. git_status resolves the root, then looks for the content
 * prefixes and for an operation under way in tasks beside the status run, and collects both before
 * it judges that run. The decoded text goes to parse_porcelain_status, where each listed change
 * passes through add_change, the one place that drops temporary files and sets the outside mark.
 * Parsing has no error path: records of other kinds are skipped and absent fields read as empty.
 */
#include "git/status.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <future>

#include "git/disk_failure.h"
#include "git/repo_state.h"
#include "git/runner.h"
#include "shell/atomic_write.h"
#include "shell/text_helpers.h"
#include "shell/unicode_chars.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// The size must match the list: a larger number would add empty entries, and a name ending in "."
// would then count as media.
constexpr std::array<std::string_view, 21> kMediaExtensions = {
    "png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "ico", "bmp", "tif", "tiff",
    "heic", "mp4", "webm", "mov", "m4v", "mp3", "wav", "ogg", "m4a", "pdf"};

// The last piece keeps the rest of the text, separators included, which is how a path with blanks
// stays whole: "a b c" split at blanks into at most 2 gives "a" and "b c". There is always at
// least one piece, so pieces[0] is valid even for empty text. The pieces are views into `text` and
// must not outlive it.
std::vector<std::string_view> split_n(std::string_view text, char sep, std::size_t max_pieces) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < max_pieces) {
    auto at = text.find(sep);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  pieces.push_back(text);
  return pieces;
}

std::string_view piece_or_empty(const std::vector<std::string_view>& pieces, std::size_t i) {
  return i < pieces.size() ? pieces[i] : std::string_view{};
}

std::int64_t parse_count(std::string_view digits) {
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole text has to be a number that fits: "x", "2x", an empty text and an overflow all give
  // 0.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return n;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool is_media_file(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  auto name = path.substr(path.rfind('/') + 1);
  auto dot = name.rfind('.');
  // ".env" is a name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  auto ext = name.substr(dot + 1);
  return std::any_of(kMediaExtensions.begin(), kMediaExtensions.end(),
                     [&](std::string_view m) { return ascii_iequals(ext, m); });
}

// The change listed, or none for a path that is never listed.
GitChange* add_change(GitStatus& status, const ContentPrefixes& prefixes, std::string_view xy, std::string_view path,
                      std::optional<std::string> orig = std::nullopt, const char* word = nullptr) {
  // A save in progress, or one killed halfway, is nothing to publish.
  if (is_atomic_temp_path(path)) return nullptr;
  GitChange change;
  change.path = std::string(path);
  change.status = word != nullptr ? word : change_status_word(xy);
  // A rename is outside when either of its paths is. This has to be read before orig is moved away
  // on the next line.
  change.outside = is_outside_content(prefixes, path) || (orig && is_outside_content(prefixes, *orig));
  change.orig_path = std::move(orig);
  // The pointer is good only until the next change is added, as the vector may then move its
  // elements.
  return &status.changes.emplace_back(std::move(change));
}

}  // namespace

std::string change_status_word(std::string_view xy) {
  // A missing letter reads as ".", git's sign for unchanged, so an empty field ends as "modified".
  const char x = xy.size() > 0 ? xy[0] : '.';
  const char y = xy.size() > 1 ? xy[1] : '.';
  // Letters without a word of their own fall through to the next: "MD" passes over M and gives
  // "deleted", while "AD" stops at A and gives "added".
  for (char c : {x, y}) {
    if (c == 'A') return "added";
    if (c == 'C' || c == 'R') return "renamed";
    if (c == 'D') return "deleted";
  }
  return "modified";
}

bool is_outside_content(const ContentPrefixes& prefixes, std::string_view path) {
  // Tested before the .obsidian rule, so without prefixes not even editor settings are marked.
  if (!prefixes) return false;
  // Editor settings are never content, even inside the content folder.
  for (auto part : split_n(path, '/', SIZE_MAX))
    if (ascii_iequals(part, ".obsidian")) return true;
  const auto lower_path = unicode_lower(path);
  for (const auto& prefix : *prefixes) {
    // An empty prefix means that the content folder is the top of the repository, so every path
    // that got past the .obsidian rule is content.
    if (prefix.empty()) return false;
    const auto p = unicode_lower(prefix);
    // The "/" at the prefix's end keeps "src/contents/a.md" from matching "src/content/".
    if (lower_path.starts_with(p)) return false;
    // The content folder can itself be a changed path without a slash, as a submodule is, so it is
    // also compared without one.
    auto folder = std::string_view(p);
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    if (lower_path == folder) return false;
  }
  if (path.ends_with('/')) return true;
  return !is_media_file(path);
}

GitStatus parse_porcelain_status(std::string_view text, const ContentPrefixes& prefixes) {
  GitStatus status;
  const auto records = split_n(text, '\0', SIZE_MAX);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto record = records[i];
    // Drops the empty piece after the last NUL as well as fragments too short to carry a kind.
    if (record.size() < 2) continue;
    if (record.starts_with("# branch.head ")) {
      status.branch = std::string(record.substr(14));
    } else if (record.starts_with("# branch.ab ")) {
      auto rest = record.substr(12);
      std::size_t at = 0;
      while (at < rest.size()) {
        auto start = rest.find_first_not_of(" \t\n\r\f\v", at);
        if (start == std::string_view::npos) break;
        auto end = std::min(rest.find_first_of(" \t\n\r\f\v", start), rest.size());
        auto piece = rest.substr(start, end - start);
        // The sign tells the two counts apart, not their place: "+2 -1" sets ahead to 2 and behind
        // to 1.
        if (piece.starts_with('+')) status.ahead = parse_count(piece.substr(1));
        if (piece.starts_with('-')) status.behind = parse_count(piece.substr(1));
        at = end;
      }
    } else if (record.starts_with("1 ")) {
      // Seven fields stand between the kind and the path, so the path is the eighth piece and
      // keeps its blanks.
      auto pieces = split_n(record.substr(2), ' ', 8);
      auto* change = add_change(status, prefixes, pieces[0], piece_or_empty(pieces, 7));
      // "S", then whether its commit, its tracked files and its untracked files changed.
      const auto sub = piece_or_empty(pieces, 1);
      // "S.M." and "S..U" set the flag; "SC.." does not, because the submodule's new commit can be
      // committed here.
      if (change != nullptr && sub.size() == 4 && sub[0] == 'S' && sub[1] == '.') change->inside_submodule = true;
    } else if (record.starts_with("2 ")) {
      // A rename carries one more field than a "1 " record, its score, which moves the path to
      // index 8.
      auto pieces = split_n(record.substr(2), ' ', 9);
      std::optional<std::string> orig;
      // Stepping i keeps the old path from being read as a record of its own.
      if (i + 1 < records.size()) orig = std::string(records[++i]);
      add_change(status, prefixes, pieces[0], piece_or_empty(pieces, 8), std::move(orig));
    } else if (record.starts_with("u ")) {
      auto pieces = split_n(record.substr(2), ' ', 10);
      // The word is fixed because the letters of a conflict, such as "AA" or "DU", would otherwise
      // read as "added" or "deleted".
      add_change(status, prefixes, pieces[0], piece_or_empty(pieces, 9), std::nullopt, "modified");
    } else if (record.starts_with("? ")) {
      add_change(status, prefixes, "", record.substr(2), std::nullopt, "untracked");
    }
  }
  return status;
}

std::expected<GitStatus, std::string> git_status(std::string_view root_text,
                                                 const std::optional<std::string>& content) {
  auto root = resolve_project_path(root_text);
  if (!root) return std::unexpected(root.error());
  // The prefixes need two more git runs; they go on beside the status run instead of after it.
  std::future<ContentPrefixes> prefixes;
  // The tasks hold references to locals of this function. That works because a future from
  // std::async waits for its task when destroyed, so neither task outlives a return.
  if (content) prefixes = std::async(std::launch::async, [&]() -> ContentPrefixes {
    // A content folder that cannot be used only turns the filter off.
    auto folder = resolve_project_path(*content);
    if (!folder) return std::nullopt;
    auto prefix = show_prefix(*folder);
    if (!prefix) return std::nullopt;
    std::vector<std::string> list{*prefix};
    // The site's public folder counts as content too: a root at "site/" adds "site/public/", one
    // at the top adds "public/".
    if (auto site = show_prefix(*root)) list.push_back(*site + "public/");
    return list;
  });
  // So does the look for a merge or rebase under way.
  auto operation = std::async(std::launch::async, [&] { return detect_git_operation(*root); });
  // Each new file is its own change, to count and to choose: not one row for a new folder.
  auto run = run_git(*root, {"status", "--porcelain=v2", "--branch", "-z", "--untracked-files=all"},
                     GitCaller::unasked);
  // Without `content` no task was started, and get() may not be called on such a future.
  ContentPrefixes list = prefixes.valid() ? prefixes.get() : std::nullopt;
  auto under_way = operation.get();
  if (!run) return std::unexpected(run.error());
  if (run->code != 0) {
    auto err = utf8_lossy(run->err);
    // Matching on the message relies on the runner making git speak English.
    if (unicode_lower(err).find("not a git repository") != std::string::npos)
      return std::unexpected(std::string("not a git repository"));
    if (auto disk = git_disk_failure(err, *root)) return std::unexpected(*disk);
    return std::unexpected("git status failed: " + std::string(trim_white_space(err)));
  }
  auto status = parse_porcelain_status(utf8_lossy(run->out), list);
  status.operation = std::move(under_way);
  return status;
}

ordered_json git_status_json(const GitStatus& status) {
  // Made an array at once, so that no changes is written as [] and not as null.
  ordered_json changes = ordered_json::array();
  for (const auto& c : status.changes) {
    ordered_json entry;
    entry["path"] = c.path;
    entry["status"] = c.status;
    if (c.orig_path) entry["origPath"] = *c.orig_path;
    entry["outside"] = c.outside;
    if (c.inside_submodule) entry["insideSubmodule"] = true;
    changes.push_back(std::move(entry));
  }
  ordered_json out;
  out["branch"] = status.branch;
  out["ahead"] = status.ahead;
  out["behind"] = status.behind;
  out["changes"] = std::move(changes);
  if (status.operation) out["operation"] = *status.operation;
  return out;
}

}  // namespace wexa
