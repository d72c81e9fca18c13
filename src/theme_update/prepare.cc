/*
 * Prepares a theme update and answers with a JSON description of what it would do to the site.
 * theme_prepare looks up and downloads the new release, filters it and the old one alike, reads
 * the matching site files and has the plan made. The finished plan is kept in one pending slot
 * shared by the whole process, from which a later step can take it. An error at any step returns
 * before that slot is filled.
 */
#include "theme_update/prepare.h"

#include <limits>

#include "shell/file_read.h"
#include "shell/text_helpers.h"
#include "theme_update/change_lists.h"
#include "theme_update/held_update.h"
#include "theme_update/release_cache.h"
#include "theme_update/release_lookup.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// Created on first use and then shared by the store and take functions below, so both work on the
// same held update.
HeldUpdate<PendingThemeUpdate>& pending_slot() {
  static HeldUpdate<PendingThemeUpdate> slot;
  return slot;
}

// Starts as an array so that an empty list is written as [] and not as null.
ordered_json texts(const std::vector<std::string>& list) {
  ordered_json out = ordered_json::array();
  for (const auto& s : list) out.push_back(s);
  return out;
}

}  // namespace

void store_pending_theme_update(PendingThemeUpdate update) { pending_slot().store(std::move(update)); }

std::optional<PendingThemeUpdate> take_pending_theme_update() { return pending_slot().take(); }

// Asks git check-ignore about all candidates in one run. If git cannot be run, the set is empty
// and no path is treated as ignored.
std::set<std::string> git_ignored_paths(const std::filesystem::path& root, const std::vector<std::string>& candidates) {
  std::set<std::string> ignored;
  if (candidates.empty()) return ignored;
  std::string input;
  for (const auto& c : candidates) {
    // Zero bytes separate the paths in both directions, so names with spaces or line breaks need
    // no quoting.
    input += c;
    input += '\0';
  }
  // git ends non-zero when nothing is ignored: only the listed paths count.
  auto run = run_git_with_input(root, {"check-ignore", "--stdin", "-z"}, input);
  if (!run) return ignored;
  const std::string out = utf8_lossy(run->out);
  for (std::size_t at = 0; at < out.size();) {
    auto nul = out.find('\0', at);
    // A last path without its closing zero byte still counts, and empty pieces are skipped:
    // "a\0b\0" gives a and b.
    if (nul == std::string::npos) nul = out.size();
    if (nul > at) ignored.insert(out.substr(at, nul - at));
    at = nul + 1;
  }
  return ignored;
}

// A path that leads out of the site or cannot be read is left out without an error, so to the plan
// it looks like a file the site does not have.
ReleaseFiles read_site_files(const std::filesystem::path& root, const std::vector<std::string>& candidates) {
  ReleaseFiles files;
  for (const auto& path : candidates) {
    // The candidates join two releases' paths, so most shared files are listed twice; this saves
    // the second read.
    if (files.contains(path)) continue;
    auto file = site_file_path(root, path);
    if (!file) continue;
    auto bytes = read_regular_file(*file, std::numeric_limits<std::size_t>::max());
    if (bytes) files.emplace(path, std::move(*bytes));
  }
  return files;
}

// Turns the content folder into a path relative to the site, or nothing if it lies elsewhere. With
// the root /srv/site, /srv/site/src/content gives "src/content". The root must be canonical
// already, since it is compared with a resolved path.
std::optional<std::string> content_pattern(const std::filesystem::path& root, const std::string& content) {
  auto folder = canonical_path(content);
  if (!folder) return std::nullopt;
  auto r = root.begin();
  auto f = folder->begin();
  // Compares whole path parts, so /srv/site-old does not pass as lying inside /srv/site.
  for (; r != root.end(); ++r, ++f)
    if (f == folder->end() || *r != *f) return std::nullopt;
  std::string rest;
  for (; f != folder->end(); ++f) {
    if (f->empty()) continue;
    if (!rest.empty()) rest += '/';
    rest += f->string();
  }
  // The content folder is the site root itself, which leaves no pattern to give.
  if (rest.empty()) return std::nullopt;
  return rest;
}

// The members appear in the order they are set here. Each entry kind gets its list under its own
// name, even when that list is empty.
ordered_json update_plan_json(const DetectedTheme& theme, std::string_view to, const MergePlan& plan,
                              const std::vector<std::string>& uncommitted) {
  ordered_json out = ordered_json::object();
  out["theme"] = theme.name;
  out["from"] = theme.version;
  out["to"] = std::string(to);
  out["hasBase"] = plan.has_base;
  for (auto kind : {PlanEntryKind::Added, PlanEntryKind::Updated, PlanEntryKind::Merged, PlanEntryKind::Carried,
                    PlanEntryKind::Replaced})
    out[std::string(plan_entry_kind_name(kind))] = texts(paths_of_kind(plan, kind));
  out["removed"] = texts(plan.removed);
  out["kept"] = texts(plan.kept);
  ordered_json settings = ordered_json::object();
  settings["carried"] = texts(plan.settings.carried);
  settings["notCarried"] = ordered_json::array();
  for (const auto& n : plan.settings.not_carried) {
    ordered_json item = ordered_json::object();
    item["key"] = n.key;
    item["reason"] = n.reason;
    settings["notCarried"].push_back(std::move(item));
  }
  settings["blocks"] = texts(plan.settings.blocks);
  out["settings"] = std::move(settings);
  out["depsKept"] = texts(plan.deps_kept);
  out["uncommitted"] = texts(uncommitted);
  return out;
}

// The order of steps matters: the cheap local checks and the version lookup come before the
// download, and the plan is stored last, when nothing can fail any more.
Result theme_prepare(std::string_view root_text, const std::optional<std::string>& choice,
                     const std::optional<std::string>& content, const std::optional<std::filesystem::path>& data_dir,
                     const ThemeEndpoints& endpoints) {
  auto resolved = resolve_project_path(root_text);
  if (!resolved) return fail(resolved.error());
  const auto& root = *resolved;
  auto theme = detect_theme(root, choice);
  if (!theme) return fail("Wexa does not know which theme this site is built on.");
  if (auto head = require_git_site(root); !head) return fail(head.error());
  auto latest = fetch_latest_version(*theme, endpoints);
  if (!latest) return fail(latest.error());
  // An equal version and an older one both end here, so an update never goes backwards by the
  // looked-up number.
  if (compare_versions(*latest, theme->version) != std::strong_ordering::greater)
    return fail(theme->name + " is up to date at " + theme->version + ".");
  auto download =
      download_release(*theme, theme->source.is_github() ? std::optional<std::string>(*latest) : std::nullopt, endpoints);
  if (!download) return fail(download.error());
  const std::string to = download->version.empty() ? *latest : download->version;

  // The same patterns are applied to the new release and the base. If they differed, a path
  // missing on just one side would look like a change made by the theme.
  std::vector<std::string> patterns = theme->kept_paths;
  if (content)
    if (auto pattern = content_pattern(root, *content)) patterns.push_back(std::move(*pattern));
  auto release = read_release_zip(download->bytes, patterns);
  if (!release) return fail(release.error());
  if (!release->contains("package.json")) return fail("The download does not look like a theme release.");
  auto base = load_base_release(data_dir, *theme, patterns, endpoints);

  // Only paths known to a release are looked at, so the user's other files never enter the plan.
  std::vector<std::string> candidates;
  for (const auto& [path, bytes] : *release) candidates.push_back(path);
  if (base)
    for (const auto& [path, bytes] : *base) candidates.push_back(path);
  const auto ignored = git_ignored_paths(root, candidates);
  // Ignored paths must go from both releases. Erased from the new one alone, a file would seem
  // dropped by the theme and could be planned for removal.
  for (const auto& path : ignored) {
    release->erase(path);
    if (base) base->erase(path);
  }
  // Built again after the erasing, so that ignored files are not read from the site.
  candidates.clear();
  for (const auto& [path, bytes] : *release) candidates.push_back(path);
  if (base)
    for (const auto& [path, bytes] : *base) candidates.push_back(path);
  auto site = read_site_files(root, candidates);

  auto plan = plan_theme_update(site, base, *release);
  const auto touched = touched_paths(plan);
  // A path that leaves the site through a link was read as missing; writing it must not happen.
  for (const auto& path : touched)
    if (auto file = site_file_path(root, path); !file) return fail(file.error());
  // Uncommitted changes do not stop the preparation; they are listed in the answer. Only a failure
  // to find them out is an error.
  auto uncommitted = uncommitted_paths(root, touched);
  if (!uncommitted) return fail(uncommitted.error());

  // Has to be built before the next line, which moves the plan away.
  auto answer = update_plan_json(*theme, to, plan, *uncommitted);
  store_pending_theme_update({root, *theme, to, std::move(plan), std::move(download->bytes), std::move(patterns)});
  return answer;
}

}  // namespace wexa
