#pragma once
// Planning a theme update: for every path of the new and the old release, what the update does
// with the site's file (add, update, merge, carry, replace, remove or keep) and the bytes it
// writes. Texts changed on both sides are merged by the user's own git (merge-file) in a
// private temporary folder; everything else is decided in memory.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme_update/carry_settings.h"
#include "theme_update/release_archive.h"

namespace wexa {

enum class PlanEntryKind { Added, Updated, Merged, Carried, Replaced };

/// "added", "updated", "merged", "carried" or "replaced".
std::string_view plan_entry_kind_name(PlanEntryKind kind);

struct PlanEntry {
  std::string path;
  std::string bytes;  // the whole new content
  PlanEntryKind kind = PlanEntryKind::Updated;
};

struct SettingsReport {
  std::vector<std::string> carried;
  std::vector<NotCarried> not_carried;
  std::vector<std::string> blocks;
};

struct MergePlan {
  std::vector<PlanEntry> entries;  // in byte order of the path
  std::vector<std::string> removed;
  std::vector<std::string> kept;
  SettingsReport settings;
  std::vector<std::string> deps_kept;
  bool has_base = false;
};

/// Top-level paths that always come from the new release, in this order.
inline constexpr std::array<std::string_view, 6> kLockFiles = {"pnpm-lock.yaml", "package-lock.json", "yarn.lock",
                                                               "bun.lock",       "bun.lockb",         "VERSION"};

bool is_lock_file(std::string_view path);

/// No zero byte among the first 8000 bytes, and valid UTF-8 throughout.
bool looks_like_text(std::string_view bytes);

/// UTF-8 with replacement, every CR LF turned into LF (a lone CR stays).
std::string normalize_line_endings(std::string_view bytes);

/// Equal bytes, or two texts equal once their line endings are LF.
bool same_content(std::string_view a, std::string_view b);

/// "[CONFIG:" or "_START]" anywhere in the text.
bool has_setting_markers(std::string_view text);

/// The LF text written back with CR LF when the site's file used them.
std::string match_line_endings(std::string_view text, bool crlf);

/// The new release's bytes as they are written over a site file with that line-ending flag.
PlanEntry release_entry(std::string_view path, std::string_view bytes, PlanEntryKind kind, bool crlf);

/// The file of a plan path under the canonical site root: every "/"-separated part a plain
/// name, and the folder it lands in still inside the site once links are followed. A link at
/// the last part is answered as it is (writes replace it, never write through it). Else
/// "<path> is not a path inside the site.".
std::expected<std::filesystem::path, std::string> site_file_path(const std::filesystem::path& root,
                                                                 std::string_view path);

/// The clean three-way merge of git merge-file, or nothing (conflicts, git missing, any
/// failure). Works in a new 0700 folder "wexa-merge-<pid>-<n>-XXXXXX" of $TMPDIR (else /tmp),
/// removed before it answers; n counts the attempts of this process from 0.
std::optional<std::string> merge_texts(std::string_view ours, std::string_view base, std::string_view theirs);

/// The plan for the site's files against the new release, with the old release as the base
/// when there is one. Never fails: a problem with one path makes its decision more careful.
MergePlan plan_theme_update(const ReleaseFiles& site, const std::optional<ReleaseFiles>& base,
                            const ReleaseFiles& release);

}  // namespace wexa
