#pragma once
// Publishing in one step: commit (all changes or exactly the chosen paths), pull, push.
// The step runners and commit_paths are shared with theme updates.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/runner.h"

namespace wexa {

/// Runs one step through run_git. A step that printed adds "[<step>] <text>\n" to `log`; a
/// non-zero exit fails with "<step> failed:\n<text>" (the entry stays); a run that could not
/// start fails with the runner's sentence and logs nothing.
std::expected<void, std::string> run_sync_step(std::string& log, const std::filesystem::path& root,
                                               std::string_view step, const GitArgs& args);

/// What run_git_step feeds every run: the folder, the stdin bytes and the step log.
struct GitStepContext {
  std::filesystem::path root;
  std::string input;
  std::string& log;
};

/// Like run_sync_step, with the context's input on git's stdin.
std::expected<void, std::string> run_git_step(GitStepContext& context, std::string_view step, const GitArgs& args);

/// Stages every change of exactly `paths` (repository-relative, taken literally, handed over
/// on stdin) and commits only them, whatever else is staged. Runs at the work tree's top,
/// where git resolves such paths. The atomic write's temp files are never staged, neither named
/// nor inside a named folder; with nothing else named the commit is skipped. Fails with the
/// "add" or "commit" step's sentence.
std::expected<void, std::string> commit_paths(std::string& log, const std::filesystem::path& root,
                                              const std::string& message, const std::vector<std::string>& paths);

/// "Content update YYYY-MM-DD HH:MM" in UTC.
std::string default_commit_message(std::chrono::system_clock::time_point now);

/// The git_sync command; answers the step log. Holds git_lock after confining `root` (take_git_lock). A
/// refused add or commit puts the index back as it was; a branch whose upstream is gone from the
/// remote is pushed there again as a new branch.
std::expected<std::string, std::string> git_sync(std::string_view root, const std::string& message,
                                                 const std::optional<std::vector<std::string>>& only);

}  // namespace wexa
