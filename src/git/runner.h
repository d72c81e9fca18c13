#pragma once
// The one road to the user's own `git`: by argv through the process helper, never prompting,
// with English output (the callers read git's messages), and the lock that serialises every
// command that changes a repository.
#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// A finished git run. A non-zero code is not a failure here: each caller decides what it means.
struct GitRun {
  int code = -1;  // -1 when git was ended by a signal
  std::string out;
  std::string err;
};

using GitArgs = std::vector<std::string>;

/// Who a run is for. The runs the app makes on its own (status, conflict state, the remote
/// indicator) are `unasked`: they start no program the repository's own configuration names.
/// What the user starts (publish, pull) runs as the user's own git would, hooks included.
enum class GitCaller { user, unasked };

/// How long one git run may take before its whole group is ended: a transport or a program the
/// configuration names that never ends must not hold the command, and `git_lock`, for ever.
inline constexpr std::chrono::minutes kGitRunLimit{10};

/// Replaces the limit of every git run (tests); zero puts the 10 minutes back.
void set_git_run_limit_for_tests(std::chrono::milliseconds limit);

/// Runs git in `root` (the canonical folder) with stdin on /dev/null and both outputs captured.
/// Fails with "failed to run git: <system text>" when git cannot be found or started, and with
/// "Git did not finish within <limit>, so Wexa stopped it. …" when it was ended at the limit.
std::expected<GitRun, std::string> run_git(const std::filesystem::path& root, const GitArgs& args,
                                           GitCaller caller = GitCaller::user);

/// Like run_git, with `input` written to git's stdin (then closed) while both outputs are read,
/// so a long input meeting a long answer cannot stall.
std::expected<GitRun, std::string> run_git_with_input(const std::filesystem::path& root,
                                                      const GitArgs& args, std::string_view input);

/// The one text shown and logged for a run: the trimmed output, then the trimmed error text,
/// joined by one line feed when both have something.
std::string git_output_text(const GitRun& run);

/// Stdout (decoded, trailing CR/LF removed) when git ran and exited 0; nothing otherwise.
std::optional<std::string> git_stdout_if_ok(const std::filesystem::path& root, const GitArgs& args,
                                            GitCaller caller = GitCaller::user);

/// The non-empty pieces of a `-z` answer, split at NUL; none for no answer.
std::vector<std::string> split_nul(const std::optional<std::string>& text);

/// `git rev-parse --show-prefix` in `folder`: its place under the work tree's top, with a
/// trailing "/" ("" at the top); nothing outside a work tree.
std::optional<std::string> show_prefix(const std::filesystem::path& folder);

/// The text log of a multi-step operation: "$ git <args>" lines, each followed by git's text.
struct OperationLog {
  std::filesystem::path root;
  std::string text;
};

/// run_git in the log's root, recorded in the log. A run that could not start logs nothing.
std::expected<GitRun, std::string> run_git_logged(OperationLog& log, const GitArgs& args);

/// run_git_with_input in `folder` (for paths on stdin, the work tree's top), recorded in the log.
std::expected<GitRun, std::string> run_git_logged_with_input(OperationLog& log, const std::filesystem::path& folder,
                                                             const GitArgs& args, std::string_view input);

/// Held for the whole body of every repository-changing command; never taken twice.
std::timed_mutex& git_lock();

/// git_lock for a publish, a pull or a step of a waiting pull, not waiting behind another such
/// command: a git run that hangs (a remote that never answers, a hook that waits) must not leave
/// the next one without an answer until it ends. Refused with the sentence that git is already
/// running, then `nothing_done` ("Nothing was committed."). Held by the background fetch, which
/// ends within its own limit, it is waited for.
std::expected<std::unique_lock<std::timed_mutex>, std::string> take_git_lock(std::string_view nothing_done);

/// git_lock for the background fetch of the remote indicator, which never waits for it: owned
/// only when it was free.
class BackgroundGitLock {
 public:
  BackgroundGitLock();
  ~BackgroundGitLock();
  BackgroundGitLock(const BackgroundGitLock&) = delete;
  BackgroundGitLock& operator=(const BackgroundGitLock&) = delete;
  bool owns_lock() const { return held_.owns_lock(); }

 private:
  std::unique_lock<std::timed_mutex> held_;
};

}  // namespace wexa
