/*
 * Tells how many commits the checked-out branch and its upstream each have that the other lacks,
 * by putting a series of questions to git. git_remote_status fills a RemoteStatus step by step and
 * returns it early, with the defaults still in place, when there is no branch or no upstream. The
 * optional fetch must come before the counting, since the counts read the remote-tracking refs
 * that the fetch moves. Its time limit is file-wide state that the test setter changes for later
 * calls.
 */
#include "git/remote_status.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <vector>

#include "git/local_programs.h"
#include "git/runner.h"
#include "platform/process.h"
#include "shell/shortenable_limit.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// The whole word has to be a number: from_chars stops at the first character it cannot use, so
// "3x" leaves end short of the word's end and gives 0, as do an empty word and a value beyond 64
// bits.
std::int64_t count_or_zero(std::string_view word) {
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  return ec == std::errc() && end == word.data() + word.size() ? n : 0;
}

ShortenableLimit fetch_limit{kQuietFetchLimit};

}  // namespace

void set_quiet_fetch_limit_for_tests(std::chrono::milliseconds limit) { fetch_limit.set_for_tests(limit); }

bool quiet_fetch(const std::filesystem::path& root, const std::string& remote, std::chrono::milliseconds limit) {
  auto program = find_program("git");
  if (!program) return false;
  ProcessSpec spec;
  spec.program = *program;
  spec.args = unasked_run_config(root);
  // The -c setting has to stand before the subcommand, where git takes it for this run alone; the
  // closing "--" keeps a remote name that begins with a dash from being read as an option.
  for (const char* a : {"-c", "credential.interactive=false", "fetch", "--quiet", "--"}) spec.args.emplace_back(a);
  spec.args.push_back(remote);
  spec.cwd = root;
  // A background fetch must never ask anything: no terminal prompt, no credential window,
  // no askpass program, no package-manager download prompt.
  spec.set_env = {{"GIT_TERMINAL_PROMPT", "0"},
                  {"GCM_INTERACTIVE", "never"},
                  {"GIT_ASKPASS", ""},
                  {"SSH_ASKPASS_REQUIRE", "never"},
                  {"COREPACK_ENABLE_DOWNLOAD_PROMPT", "0"}};
  spec.capture_stdout = false;
  spec.capture_stderr = false;
  spec.timeout = limit;
  // The helpers git starts (git-remote-http, ssh) share its group and die with it.
  spec.kill_grace = std::chrono::milliseconds(0);
  spec.ends_with_host = true;
  auto done = run_process(spec);
  return done && !done->timed_out && done->exit_code == 0;
}

std::expected<RemoteStatus, std::string> git_remote_status(std::string_view root_text, bool fetch) {
  auto resolved = resolve_project_path(root_text);
  if (!resolved) return std::unexpected(resolved.error());
  const auto& root = *resolved;
  if (!git_stdout_if_ok(root, {"rev-parse", "--git-dir"})) return std::unexpected(std::string("not a git repository"));

  RemoteStatus status;
  status.branch = git_stdout_if_ok(root, {"symbolic-ref", "--quiet", "--short", "HEAD"}).value_or("");
  // On a detached HEAD symbolic-ref fails and the name stays empty, so no branch setting or
  // upstream can be looked up.
  if (status.branch.empty()) return status;
  auto remote = git_stdout_if_ok(root, {"config", "--get", "branch." + status.branch + ".remote"});

  // A program the repository's own configuration names runs only when the user asks for a pull.
  if (fetch && remote && *remote != "." && !local_config_names_fetch_programs(root)) {
    // Never wait behind a publish or pull: skip the fetch while one holds the lock.
    BackgroundGitLock held;
    // The lock object lives until the end of this block, so the counting below runs without it. A
    // failed fetch is no error: the counts then come from the refs as they stood.
    if (held.owns_lock()) status.fetched = quiet_fetch(root, *remote, fetch_limit.get());
  }

  auto upstream = git_stdout_if_ok(root, {"rev-parse", "--abbrev-ref", "@{u}"});
  if (!upstream) return status;
  status.upstream = *upstream;
  // Three dots select the commits that only one side has, and git prints HEAD's number first:
  // "1\t2" means one ahead and two behind.
  auto counts = git_stdout_if_ok(root, {"rev-list", "--left-right", "--count", "HEAD...@{u}"}).value_or("");
  std::vector<std::string_view> words;
  std::string_view rest = counts;
  while (true) {
    auto start = rest.find_first_not_of(" \t\n\r\f\v");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // The last word may have no space after it; find_first_of then gives npos, and min cuts that
    // down to what is left. The words are views into counts, which must outlive them.
    auto end = std::min(rest.find_first_of(" \t\n\r\f\v"), rest.size());
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (words.size() > 0) status.ahead = count_or_zero(words[0]);
  if (words.size() > 1) status.behind = count_or_zero(words[1]);
  return status;
}

ordered_json remote_status_json(const RemoteStatus& s) {
  ordered_json out;
  out["branch"] = s.branch;
  out["upstream"] = s.upstream;
  out["ahead"] = s.ahead;
  out["behind"] = s.behind;
  out["fetched"] = s.fetched;
  return out;
}

}  // namespace wexa
