/*
 * Checks the runners mostly against the real git in temporary repositories, and with a shell
 * script in its place where the child's own view of its input, session and environment matters.
 * The cases follow a run from start to log: git missing, long input against long output, trimming
 * of the answer, and what the log records.
 */
#include "git/runner.h"

#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "git/status.h"
#include "git/sync.h"
#include "platform/process.h"
#include "tests/support/git_repos.h"

namespace wexa {
namespace {

using testing::GitRepos;

TEST(GitOutputText, JoinsTrimmedOutputAndErrorWithOneLineFeed) {
  // Only the end of each text is trimmed, so the indent of "  err" stays. The last two rows need
  // decoding first: a bad byte becomes U+FFFD, and the no-break space counts as white space.
  const struct {
    const char* out;
    const char* err;
    const char* want;
  } cases[] = {
      {"done\n", "", "done"},
      {"", "fatal: no\n", "fatal: no"},
      {"out \n\n", "  err\t\n", "out\n  err"},
      {" \n\t", "only error", "only error"},
      {"  lead kept", "", "  lead kept"},
      {"", "", ""},
      {"bad \xff byte", "", "bad \xEF\xBF\xBD byte"},
      {"no-break space\xC2\xA0", "", "no-break space"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(git_output_text(GitRun{0, c.out, c.err}), c.want) << c.out << "|" << c.err;
}

TEST(GitRunner, WithoutGitEveryRunnerFailsAndTheLogStaysUnchanged) {
  GitRepos repos;
  repos.hide_git();
  const std::string want = "failed to run git: No such file or directory (os error 2)";
  EXPECT_EQ(run_git(repos.a(), {"status"}).error(), want);
  EXPECT_EQ(run_git_with_input(repos.a(), {"add", "--pathspec-from-file=-"}, "a.md").error(), want);
  OperationLog log{repos.a(), "before\n"};
  EXPECT_EQ(run_git_logged(log, {"fetch", "--", "origin"}).error(), want);
  EXPECT_EQ(log.text, "before\n");
  EXPECT_FALSE(git_stdout_if_ok(repos.a(), {"rev-parse", "--git-dir"}));
  // The status and sync commands must pass the runner's sentence on unchanged.
  EXPECT_EQ(git_status(repos.a().string(), std::nullopt).error(), want);
  EXPECT_EQ(git_sync(repos.a().string(), "m", std::nullopt).error(), want);
}

TEST(GitRunner, FeedsALongInputWhileReadingALongAnswer) {
  GitRepos repos;
  repos.sh(repos.a(), "printf '*.tmp\\n' > .gitignore");
  std::string input;
  // Odd numbers end in .tmp and even ones in .md, so exactly 100000 of the names are ignored. The
  // input is about 3.6 MB, far more than a pipe holds, so writing it all before reading would
  // block both sides.
  for (int i = 0; i < 200000; ++i) input += "dir/file" + std::to_string(i) + (i % 2 ? ".tmp" : ".md") + '\0';
  auto run = run_git_with_input(repos.a(), {"check-ignore", "--stdin", "-z"}, input);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->code, 0) << run->err;
  EXPECT_EQ(std::count(run->out.begin(), run->out.end(), '\0'), 100000);
  // The first name, dir/file0.md, is not ignored, so the answer starts with number 1.
  EXPECT_TRUE(run->out.starts_with(std::string("dir/file1.tmp") + '\0'));
  // A git that never reads its input still answers with its own code and text.
  auto unread = run_git_with_input(repos.a(), {"rev-parse", "--is-inside-work-tree"}, input);
  ASSERT_TRUE(unread) << unread.error();
  EXPECT_EQ(unread->code, 0);
  EXPECT_EQ(unread->out, "true\n");
}

TEST(GitRunner, ChildSeesEndOfInputAndLeadsItsOwnSession) {
  GitRepos repos;
  // `cat` returns only at the end of input, so a stdin left open would hang here. Field 6 of
  // /proc/<pid>/stat is the session id, which equals the pid only in a session's leader.
  auto fake = repos.tmp().write("fake/git",
                                "#!/bin/sh\n"
                                "if cat >/dev/null; then echo eof; else echo no-stdin; fi\n"
                                "echo \"$$ $(awk '{print $6}' /proc/$$/stat)\"\n"
                                "echo \"$LC_ALL ${LANGUAGE-unset} $GIT_TERMINAL_PROMPT\"\n");
  ::chmod(fake.c_str(), 0755);
  // The script's folder comes first; the system folders stay because it calls cat and awk.
  set_program_search_path((repos.tmp() / "fake").string() + ":/usr/bin:/bin");
  ::setenv("LANGUAGE", "de", 1);
  auto run = run_git(repos.a(), {});
  ::unsetenv("LANGUAGE");
  ASSERT_TRUE(run) << run.error();
  auto lines = run->out;
  auto first = lines.substr(0, lines.find('\n'));
  EXPECT_EQ(first, "eof");
  auto second = lines.substr(first.size() + 1, lines.find('\n', first.size() + 1) - first.size() - 1);
  auto blank = second.find(' ');
  ASSERT_NE(blank, std::string::npos) << second;
  EXPECT_EQ(second.substr(0, blank), second.substr(blank + 1)) << "session id differs from the pid";
  // The shell prints "unset" only when LANGUAGE is absent, which shows that the "de" set above did
  // not reach the child.
  EXPECT_NE(lines.find("C.UTF-8 unset 0"), std::string::npos) << lines;
}

TEST(GitRunner, StdoutIfOkKeepsInnerBlanksAndDropsFailures) {
  GitRepos repos;
  repos.sh(repos.a(), "git config wexa.value 'main '");
  EXPECT_EQ(git_stdout_if_ok(repos.a(), {"config", "--get", "wexa.value"}), "main ");
  EXPECT_EQ(git_stdout_if_ok(repos.a(), {"config", "--get", "wexa.missing"}), std::nullopt);
  EXPECT_EQ(show_prefix(repos.a()), "");
  repos.tmp().mkdir("A/site/src");
  EXPECT_EQ(show_prefix(repos.a() / "site" / "src"), "site/src/");
  EXPECT_EQ(show_prefix(repos.tmp().path()), std::nullopt);
}

TEST(GitRunner, LoggedRunsRecordTheCommandAndWhatGitPrinted) {
  GitRepos repos;
  OperationLog log{repos.a(), ""};
  ASSERT_TRUE(run_git_logged(log, {"status", "--short"}));
  repos.sh(repos.a(), "echo more >> a.md");
  auto run = run_git_logged(log, {"diff", "--name-only"});
  ASSERT_TRUE(run);
  // The clean status printed nothing, so its command line is followed directly by the next one.
  EXPECT_EQ(log.text, "$ git status --short\n$ git diff --name-only\na.md\n");
  // Git exits non-zero here, yet the call still returns a run and not an error.
  auto failed = run_git_logged(log, {"rev-parse", "--verify", "-q", "nothere"});
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->code, 0);
}

}  // namespace
}  // namespace wexa
