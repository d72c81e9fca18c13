#pragma once
// The answer of the vault-wide rewrites (tag renames, link updates) and the one sentence for a
// rewrite that stopped at a failed write after changing some notes.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/io_error.h"
#include "shell/result.h"

namespace wexa {

struct RewriteReport {
  /// Display paths of the notes rewritten, in walk order.
  std::vector<std::string> changed;
  /// Display paths of the notes left unread, in walk order, then of the folders lying deeper
  /// than the walks go, whose notes the rewrite could not reach.
  std::vector<std::string> skipped;
};

/// {"changed": [...], "skipped": [...]}
ordered_json rewrite_report_json(const RewriteReport& report);

/// What the stopped rewrite was doing, for the wording of its failure.
enum class RewriteWork { TagRename, LinkUpdate };

/// The answer when the write of `path` failed: with no note changed yet, the describe_io_error
/// sentence alone (nothing was changed, so nothing needs naming); otherwise "Wexa renamed the tag
/// in 3 notes, then stopped at <path>: <sentence> Already updated: <p1>, <p2>, <p3>." (or "Wexa
/// updated links in ..."), so the user learns which notes already hold the new text.
std::string rewrite_failure(RewriteWork work, const std::vector<std::string>& changed,
                            const std::filesystem::path& path, const IoError& error);

}  // namespace wexa
