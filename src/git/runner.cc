/*
 * Runs git as a child process and hands each caller the exit code with both outputs, or a sentence
 * to show. Every runner ends in the private run(), which finds git, fills the process spec, sets
 * the shared limit and starts it; the other functions turn its result into text, a log entry or
 * pieces. A non-zero exit is still a result, and only a git not found, not started or stopped at
 * the limit is an error. No runner takes the lock at the end: a caller that changes a repository
 * holds it around its runs.
 */
#include "git/runner.h"

#include "git/local_programs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/process.h"
#include "shell/shortenable_limit.h"
#include "shell/unicode_chars.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

// Shared by all runs and read anew at the start of each, so a change reaches later runs only.
ShortenableLimit run_limit{kGitRunLimit};

// Whole minutes are told in minutes, anything else in seconds rounded down, but never as 0: 600000
// ms gives "10 minutes", 90000 ms "90 seconds" and 200 ms "1 second".
std::string limit_words(std::chrono::milliseconds limit) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(limit).count();
  if (minutes >= 1 && limit % std::chrono::minutes(1) == std::chrono::milliseconds(0))
    return minutes == 1 ? "1 minute" : std::to_string(minutes) + " minutes";
  const auto seconds = std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(limit).count());
  return seconds == 1 ? "1 second" : std::to_string(seconds) + " seconds";
}

// The sentence of a git run ended at the limit.
std::string git_run_too_long() {
  return "Git did not finish within " + limit_words(run_limit.get()) + ", so Wexa stopped it. Try again; if it " +
         "keeps happening, check the remote and the repository's settings.";
}

// Every runner's child sees the same environment: no prompt can wait for an answer, and
// git speaks English, because callers read its messages. LANGUAGE would override LC_ALL.
ProcessSpec git_spec(const std::filesystem::path& program, const std::filesystem::path& root,
                     const GitArgs& args) {
  ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.cwd = root;
  spec.set_env = {{"GIT_TERMINAL_PROMPT", "0"},
                  {"COREPACK_ENABLE_DOWNLOAD_PROMPT", "0"},
                  {"LC_ALL", "C.UTF-8"}};
  spec.unset_env = {"LANGUAGE"};
  // git and the helpers it starts (remote transports, ssh) share its group; none outlives us.
  spec.ends_with_host = true;
  return spec;
}

std::expected<GitRun, std::string> run(const std::filesystem::path& root, const GitArgs& args,
                                       std::optional<std::string_view> input, GitCaller caller) {
  auto program = find_program("git");
  if (!program) return std::unexpected("failed to run git: " + system_error_text(ENOENT));
  auto spec = git_spec(*program, root, args);
  if (caller == GitCaller::unasked) {
    auto config = unasked_run_config(root);
    // These go in front of the caller's arguments because git reads its own options only before
    // the subcommand.
    spec.args.insert(spec.args.begin(), config.begin(), config.end());
  }
  // An empty input still sets stdin_text; only a call without input leaves it unset.
  if (input) spec.stdin_text = std::string(*input);
  spec.timeout = run_limit.get();
  auto done = run_process(spec);
  if (!done) return std::unexpected("failed to run git: " + done.error().text);
  // Whatever git printed before it was stopped is dropped here, since half an answer could be read
  // as a whole one.
  if (done->timed_out) return std::unexpected(git_run_too_long());
  return GitRun{done->exit_code, std::move(done->out), std::move(done->err)};
}

}  // namespace

void set_git_run_limit_for_tests(std::chrono::milliseconds limit) { run_limit.set_for_tests(limit); }

std::expected<GitRun, std::string> run_git(const std::filesystem::path& root, const GitArgs& args,
                                           GitCaller caller) {
  return run(root, args, std::nullopt, caller);
}

std::expected<GitRun, std::string> run_git_with_input(const std::filesystem::path& root,
                                                      const GitArgs& args, std::string_view input) {
  return run(root, args, input, GitCaller::user);
}

std::string git_output_text(const GitRun& run) {
  // Decoding comes before trimming so that white space outside ASCII, such as a no-break space, is
  // seen as one character and trimmed too.
  const auto out_text = utf8_lossy(run.out);
  const auto err_text = utf8_lossy(run.err);
  const std::string out(trim_white_space_end(out_text));
  const std::string err(trim_white_space_end(err_text));
  if (err.empty()) return out;
  if (out.empty()) return err;
  return out + "\n" + err;
}

std::optional<std::string> git_stdout_if_ok(const std::filesystem::path& root, const GitArgs& args,
                                            GitCaller caller) {
  auto done = run_git(root, args, caller);
  if (!done || done->code != 0) return std::nullopt;
  // Only line ends are removed below, because a blank at the end can belong to the value.
  auto text = utf8_lossy(done->out);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> split_nul(const std::optional<std::string>& text) {
  std::vector<std::string> out;
  if (!text) return out;
  std::string_view rest = *text;
  while (!rest.empty()) {
    auto at = rest.find('\0');
    // Without a further NUL, `at` is npos and the piece is all that is left, so "a\0\0b" gives "a"
    // and "b".
    auto piece = rest.substr(0, at);
    if (!piece.empty()) out.emplace_back(piece);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  return out;
}

std::optional<std::string> show_prefix(const std::filesystem::path& folder) {
  return git_stdout_if_ok(folder, {"rev-parse", "--show-prefix"});
}

namespace {

std::expected<GitRun, std::string> logged(OperationLog& log, const GitArgs& args,
                                          std::expected<GitRun, std::string> done) {
  // A run stopped at the limit is an error too, so it leaves no line in the log either.
  if (!done) return done;
  log.text += "$ git";
  // Arguments are joined by blanks without quoting: the log is for reading, and "a b" looks the
  // same as two arguments.
  for (const auto& a : args) log.text += " " + a;
  log.text += "\n";
  auto text = git_output_text(*done);
  if (!text.empty()) log.text += text + "\n";
  return done;
}

}  // namespace

std::expected<GitRun, std::string> run_git_logged(OperationLog& log, const GitArgs& args) {
  return logged(log, args, run_git(log.root, args));
}

std::expected<GitRun, std::string> run_git_logged_with_input(OperationLog& log, const std::filesystem::path& folder,
                                                             const GitArgs& args, std::string_view input) {
  return logged(log, args, run_git_with_input(folder, args, input));
}

namespace {

// How many background fetches hold git_lock or are about to try it. Counted before the try and
// after the release, so a command never takes a fetch for a command.
std::atomic<int> background_holders{0};

}  // namespace

std::timed_mutex& git_lock() {
  static std::timed_mutex lock;
  return lock;
}

std::expected<std::unique_lock<std::timed_mutex>, std::string> take_git_lock(std::string_view nothing_done) {
  // Built unlocked, so the loop makes the first try. Each try lasts up to 50 ms; after a failed
  // one a count of 0 means a command holds the lock and the caller is refused, while any other
  // count means waiting on.
  std::unique_lock held(git_lock(), std::defer_lock);
  while (!held.try_lock_for(std::chrono::milliseconds(50)))
    if (background_holders.load() == 0)
      return std::unexpected("Wexa is still running git for another publish, pull or theme update, so this one did "
                             "not start. Try again when that one has finished. " +
                             std::string(nothing_done));
  return held;
}

BackgroundGitLock::BackgroundGitLock() {
  ++background_holders;
  held_ = std::unique_lock(git_lock(), std::try_to_lock);
  // A failed try must take its count back, or take_git_lock would go on waiting behind a command
  // as if it were a fetch.
  if (!held_.owns_lock()) --background_holders;
}

BackgroundGitLock::~BackgroundGitLock() {
  // Without the lock the constructor has already taken the count back; doing it again would push
  // it below zero.
  if (!held_.owns_lock()) return;
  // Unlocked by hand because held_ is destroyed only after this body, which would lower the count
  // while the lock is still held.
  held_.unlock();
  --background_holders;
}

}  // namespace wexa
