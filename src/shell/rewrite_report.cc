/*
 * Turns the outcome of a vault-wide rewrite into its answer: two lists as JSON when it ran
 * through, or one sentence, built around the wording of the I/O error, when a write failed.
 */
#include "shell/rewrite_report.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "shell/error_wording.h"
#include "shell/path_keys.h"

namespace wexa {

ordered_json rewrite_report_json(const RewriteReport& report) {
  ordered_json out = ordered_json::object();
  out["changed"] = report.changed;
  out["skipped"] = report.skipped;
  return out;
}

std::string rewrite_failure(RewriteWork work, const std::vector<std::string>& changed,
                            const std::filesystem::path& path, const IoError& error) {
  const std::string why = describe_io_error(error, path);
  if (changed.empty()) return why;
  const char* done = work == RewriteWork::TagRename ? "renamed the tag in" : "updated links in";
  const auto n = changed.size();
  // `why` is a sentence with its own full stop, so only a space parts it from "Already updated".
  return fmt::format("Wexa {} {} {}, then stopped at {}: {} Already updated: {}.", done, n, n == 1 ? "note" : "notes",
                     path_display(path), why, fmt::join(changed, ", "));
}

}  // namespace wexa
