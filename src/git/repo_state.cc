/*
 * Keeps the record of a waiting pull on disk and answers questions about a repository's state.
 * Writing goes from a Marker through format_pull_marker to an atomic file write; reading goes back
 * through parse_pull_marker, which hands out a Marker only after the checks on its fields. The
 * probes each run git and turn its text into paths, names or a yes or no. Nothing is cached
 * between calls, so an answer holds only for the moment it was asked. Revisions passed in by
 * callers go through usable_revision before they reach a git command line.
 */
#include "git/repo_state.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "git/runner.h"
#include "shell/atomic_write.h"
#include "shell/result.h"
#include "shell/unicode_chars.h"
#include "shell/text_helpers.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

// Only full ids pass. A short id or an expression such as "HEAD~1" is refused, because it could
// name a different commit later on.
bool is_object_id(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// A revision given to git before its "--"; one that looks like an option never gets there.
bool usable_revision(std::string_view rev) { return !rev.empty() && !rev.starts_with('-'); }

// A path git prints, as bytes: a folder name that is not UTF-8 must still name the same file.
std::optional<std::filesystem::path> git_path(const std::filesystem::path& root, const char* name) {
  auto run = run_git(root, {"rev-parse", "--git-path", name});
  if (!run || run->code != 0) return std::nullopt;
  auto& out = run->out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty()) return std::nullopt;
  // Git may print a relative or an absolute path. The / operator covers both: a relative one is
  // joined onto root, an absolute one replaces it.
  return root / out;
}

// Both record shapes end here, so no Marker leaves the parser with an unchecked field. A missing
// stash is fine, but one that is present must be a full id.
std::optional<Marker> checked(Marker marker) {
  if (!is_object_id(marker.orig)) return std::nullopt;
  if (marker.stash && !is_object_id(*marker.stash)) return std::nullopt;
  if (marker.upstream.empty() || marker.upstream.starts_with('-')) return std::nullopt;
  return marker;
}

}  // namespace

std::string format_pull_marker(const Marker& marker) {
  auto quote = [](std::string_view s) {
    // The replace handler puts a replacement character where the text is not valid UTF-8; with the
    // default handler dump would throw.
    return json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
  };
  return fmt::format("{{\n  \"orig\": {},\n  \"stash\": {},\n  \"upstream\": {}\n}}", quote(marker.orig),
                     marker.stash ? quote(*marker.stash) : "null", quote(marker.upstream));
}

std::optional<Marker> parse_pull_marker(std::string_view text) {
  bool duplicate = false;
  std::set<std::string> seen;
  auto watch = [&](int depth, json::parse_event_t event, json& parsed) {
    // The finished object holds just one value for a repeated name, so repeats have to be caught
    // while parsing. Depth 1 means the members of the outermost object: an "orig" nested inside
    // another member's value does not count as a repeat.
    if (event == json::parse_event_t::key && depth == 1 && !seen.insert(parsed.get<std::string>()).second)
      duplicate = true;
    return true;
  };
  json value = parse_json_or_discarded(text, watch);
  if (value.is_discarded() || duplicate) return std::nullopt;

  auto text_of = [](const json& v) -> std::optional<std::string> {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
  };
  Marker marker;
  if (value.is_array()) {
    if (value.size() != 3) return std::nullopt;
    auto orig = text_of(value[0]);
    auto upstream = text_of(value[2]);
    // The array order is orig, stash, upstream. A null stash means there is none, while a number
    // in its place makes the whole record invalid.
    if (!orig || !upstream || !(value[1].is_null() || value[1].is_string())) return std::nullopt;
    marker = {*orig, text_of(value[1]), *upstream};
    return checked(std::move(marker));
  }
  if (!value.is_object()) return std::nullopt;
  // contains is asked first because operator[] on a json that is not const would add a missing
  // member as null.
  auto orig = value.contains("orig") ? text_of(value["orig"]) : std::nullopt;
  auto upstream = value.contains("upstream") ? text_of(value["upstream"]) : std::nullopt;
  if (!orig || !upstream) return std::nullopt;
  std::optional<std::string> stash;
  if (value.contains("stash")) {
    const auto& s = value["stash"];
    // An absent or null stash reads as none; any other type is refused, so a damaged record is not
    // mistaken for one without a stash.
    if (!s.is_null() && !s.is_string()) return std::nullopt;
    stash = text_of(s);
  }
  return checked({*orig, stash, *upstream});
}

std::optional<std::filesystem::path> pull_marker_path(const std::filesystem::path& root) {
  // Git is asked for the place because .git is not always a folder: in a linked worktree it is a
  // file that points elsewhere.
  return git_path(root, "wexa-pull.json");
}

std::optional<Marker> read_pull_marker(const std::filesystem::path& root) {
  auto at = pull_marker_path(root);
  if (!at) return std::nullopt;
  std::string bytes;
  if (auto* f = std::fopen(at->c_str(), "rb")) {
    std::array<char, 4096> buf;
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) bytes.append(buf.data(), n);
    // fread returns 0 both at the end and on an error, so the two are told apart here, before
    // fclose makes f unusable. Bytes from a broken read are not parsed.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return parse_pull_marker(bytes);
}

std::expected<void, std::string> write_pull_marker(const std::filesystem::path& root, const Marker& marker) {
  auto at = pull_marker_path(root);
  if (!at) return std::unexpected(std::string("Git could not say where its folder is."));
  auto written = write_file_atomic(*at, format_pull_marker(marker));
  if (!written) return std::unexpected(written.error().text);
  return {};
}

void remove_pull_marker(const std::filesystem::path& root) {
  auto at = pull_marker_path(root);
  if (!at) return;
  std::error_code ignored;
  // With an error code remove does not throw, and a file that is already gone is no error.
  std::filesystem::remove(*at, ignored);
}

bool pull_waiting(const std::filesystem::path& root) {
  // The index is looked at only when no valid record was read. A record that cannot be parsed
  // counts as none, so it takes unmerged paths to make the answer true.
  return read_pull_marker(root).has_value() || !unmerged_paths(root).empty();
}

std::vector<std::string> unmerged_paths(const std::filesystem::path& root) {
  // Also read for the conflict state the app loads on its own: the diff would run filters.
  return split_nul(git_stdout_if_ok(root, {"diff", "--name-only", "--diff-filter=U", "-z"}, GitCaller::unasked));
}

std::vector<std::string> changed_between(const std::filesystem::path& root, std::string_view a, std::string_view b) {
  if (!usable_revision(a) || !usable_revision(b)) return {};
  // --no-renames overrides a user's diff.renames setting, which could otherwise fold a moved file
  // into its new path alone. The "--" at the end makes git take both arguments as revisions, even
  // when a file has the same name.
  return split_nul(
      git_stdout_if_ok(root, {"diff", "--no-renames", "--name-only", "-z", std::string(a), std::string(b), "--"}));
}

std::vector<std::string> remote_names(const std::filesystem::path& root) {
  std::vector<std::string> names;
  auto listed = git_stdout_if_ok(root, {"remote"});
  if (!listed) return names;
  std::string_view rest = *listed;
  while (!rest.empty()) {
    auto at = rest.find('\n');
    // Without a further line feed at is npos, and substr takes all that is left. "origin\nfork\n"
    // gives "origin" and "fork", and the loop ends on the empty rest.
    auto line = rest.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) names.emplace_back(line);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  return names;
}

std::string preferred_remote(const std::vector<std::string>& remotes) {
  if (remotes.empty()) return {};
  return std::find(remotes.begin(), remotes.end(), "origin") != remotes.end() ? std::string("origin") : remotes[0];
}

std::vector<RenamedPath> renamed_between(const std::filesystem::path& root, std::string_view a, std::string_view b) {
  if (!usable_revision(a) || !usable_revision(b)) return {};
  // -z gives "R<score>", the old path and the new path, each ended by a NUL.
  auto fields = split_nul(git_stdout_if_ok(
      root, {"diff", "-M", "--name-status", "--diff-filter=R", "-z", std::string(a), std::string(b), "--"}));
  std::vector<RenamedPath> renamed;
  // Six fields give two renames, at i = 0 and i = 3. The bound leaves out an incomplete group at
  // the end, so i + 2 stays inside the list.
  for (std::size_t i = 0; i + 2 < fields.size(); i += 3)
    if (fields[i].starts_with('R')) renamed.push_back({fields[i + 1], fields[i + 2]});
  return renamed;
}

std::optional<std::string> detect_git_operation(const std::filesystem::path& root) {
  // The order decides the answer when several of these exist. The rebase folders come first
  // because a stopped rebase can have CHERRY_PICK_HEAD too.
  static const std::pair<const char*, const char*> kOperations[] = {
      {"rebase-merge", "a rebase"}, {"rebase-apply", "a rebase"},     {"MERGE_HEAD", "a merge"},
      {"CHERRY_PICK_HEAD", "a cherry-pick"}, {"REVERT_HEAD", "a revert"}};
  // One run names every path, a line each: the status asks this on every refresh.
  GitArgs args{"rev-parse"};
  for (const auto& [name, phrase] : kOperations) {
    args.emplace_back("--git-path");
    args.emplace_back(name);
  }
  auto run = run_git(root, args);
  if (!run || run->code != 0) return std::nullopt;
  std::string_view rest = run->out;
  // Git answers in the order of the arguments, so the nth line belongs to the nth table entry.
  // rest has to move on in every round, or the phrases would be matched to the wrong paths. If the
  // output is short, the remaining lines are empty and skipped.
  for (const auto& [name, phrase] : kOperations) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::error_code ec;
    if (!line.empty() && std::filesystem::exists(root / std::string(line), ec)) return std::string(phrase);
  }
  return std::nullopt;
}

bool merge_in_progress(const std::filesystem::path& root) {
  // False during a rebase even when MERGE_HEAD exists, since the rebase entries are found first.
  return detect_git_operation(root) == std::optional<std::string>("a merge");
}

bool has_unpushed_merges(const std::filesystem::path& root, std::string_view upstream) {
  if (!usable_revision(upstream)) return false;
  auto run = run_git(root, {"rev-list", "--merges", "--count", fmt::format("{}..HEAD", upstream), "--"});
  if (!run || run->code != 0) return false;
  // The count is compared as text once its line feed is trimmed: "0" gives false, "2" gives true.
  return trim_white_space(utf8_lossy(run->out)) != "0";
}

std::string describe_files(const std::vector<std::string>& paths) {
  switch (paths.size()) {
    case 0: return "Some files";
    case 1: return paths[0];
    case 2: return fmt::format("{} and {}", paths[0], paths[1]);
    // Two paths are named and the rest counted: five paths end in "and 3 more".
    default: return fmt::format("{}, {} and {} more", paths[0], paths[1], paths.size() - 2);
  }
}

}  // namespace wexa
