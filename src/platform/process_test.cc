/*
 * Runs real programs, mostly small shell scripts built by sh(), and checks what they report about
 * themselves on stdout, on stderr or in a pid file. The search path is state shared by the whole
 * process, so the fixture sets a fixed one before each test and puts back the one from PATH
 * afterwards. Tests of killing compare process groups, relying on the started child leading its
 * own group, so that its pid is also the group id.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/process_group.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

using testing::group_ends;
using testing::live_group_members;

class Process : public ::testing::Test {
 protected:
  void SetUp() override { set_program_search_path("/usr/bin:/bin"); }
  void TearDown() override { set_program_search_path(std::getenv("PATH") ? std::getenv("PATH") : ""); }

  static ProcessSpec sh(std::string script) {
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.args = {"-c", std::move(script)};
    return spec;
  }
};

TEST_F(Process, PassesArgumentsVerbatimWithoutAShell) {
  ProcessSpec spec;
  spec.program = *find_program("printf");
  // printf repeats its format for each remaining argument, so the bars show where every argument
  // begins and ends. A shell would have run the touch, split at the semicolon and expanded the
  // star.
  spec.args = {"%s|", "a b", "$(touch /tmp/wexa-never)", ";", "*"};
  auto r = run_process(spec);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, "a b|$(touch /tmp/wexa-never)|;|*|");
}

TEST_F(Process, RunsInItsOwnSessionWithNothingInherited) {
  // A descriptor of ours without close-on-exec must still not reach the child.
  int leaked = ::open("/dev/null", O_RDONLY);
  // Numbers 0 to 2 are the standard streams, which the child has open in any case and so would
  // prove nothing.
  ASSERT_GE(leaked, 3);
  // read is built into the shell, so /proc/self is the shell itself and not a helper. "leaked" is
  // printed before the pid, so an inherited descriptor puts that word on the third line, where the
  // pid is expected.
  auto r = run_process(sh("read -r stat </proc/self/stat; echo \"$stat\"; readlink /proc/$$/fd/0; "
                          "[ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && echo leaked; echo $$"));
  ::close(leaked);
  ASSERT_TRUE(r) << r.error().text;
  std::istringstream out(r->out);
  std::string stat_line, stdin_target, pid_text;
  std::getline(out, stat_line);
  std::getline(out, stdin_target);
  std::getline(out, pid_text);
  EXPECT_EQ(stdin_target, "/dev/null");
  EXPECT_NE(pid_text, "leaked");
  // pid (comm) state ppid pgrp session
  std::istringstream fields(stat_line.substr(stat_line.rfind(')') + 2));
  char state;
  long ppid, pgrp, session;
  fields >> state >> ppid >> pgrp >> session;
  // A process that leads its group and its session has its own pid as both ids.
  EXPECT_EQ(std::to_string(pgrp), pid_text);
  EXPECT_EQ(std::to_string(session), pid_text);
}

TEST_F(Process, FeedsStdinAndSurvivesAChildThatStopsReading) {
  auto spec = sh("cat");
  // cat writes back while it is still being fed, so writing all 3,145,728 bytes before reading any
  // output would leave both sides blocked on full pipes.
  spec.stdin_text = std::string(3 << 20, 'q');  // more than a pipe holds
  auto r = run_process(spec);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, *spec.stdin_text);

  // Taken out first, because the next line replaces the whole spec.
  auto input = std::move(spec.stdin_text);
  spec = sh("head -c 2");
  spec.stdin_text = std::move(input);
  auto cut = run_process(spec);  // EPIPE on our side, not a SIGPIPE death
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->out, "qq");
}

TEST_F(Process, AppliesEnvironmentWorkingFolderAndExitCode) {
  TempDir dir;
  ::setenv("WEXA_TEST_DROP", "x", 1);
  // The form ${NAME-unset} gives "unset" only for a variable that is absent, so an empty value
  // would not pass for a removed one.
  auto spec = sh("echo \"$WEXA_A|${WEXA_TEST_DROP-unset}|$PATH\"; pwd; echo oops >&2; exit 3");
  spec.set_env["WEXA_A"] = "set";
  spec.unset_env = {"WEXA_TEST_DROP"};
  spec.cwd = dir.path();
  auto r = run_process(spec);
  ::unsetenv("WEXA_TEST_DROP");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "set|unset|/usr/bin:/bin\n" + dir.path().string() + "\n");
  EXPECT_EQ(r->err, "oops\n");
  EXPECT_EQ(r->exit_code, 3);
}

TEST_F(Process, ReportsWhatCouldNotBeStarted) {
  ProcessSpec spec;
  spec.program = "/nonexistent/wexa-tool";
  EXPECT_EQ(run_process(spec).error().code, ENOENT);
  spec = sh("true");
  spec.cwd = "/nonexistent-folder";
  // The program exists here, so ENOENT can only come from the working folder.
  EXPECT_EQ(run_process(spec).error().code, ENOENT);
}

TEST_F(Process, ATimeLimitEndsTheWholeGroup) {
  TempDir dir;
  auto pid_file = dir / "pid";
  // The group ignores SIGTERM, so only the SIGKILL after the grace ends it.
  auto spec = sh("echo $$ >'" + pid_file.string() + "'; trap '' TERM; sleep 60 & sleep 60");
  spec.timeout = 300ms;
  spec.kill_grace = 100ms;
  auto r = run_process(spec);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->timed_out);
  EXPECT_EQ(r->signal, SIGKILL);
  // The script wrote its own pid, which is the group id; the background sleep belongs to the same
  // group.
  pid_t pgid = std::stoi(testing::read_file(pid_file));
  EXPECT_TRUE(group_ends(pgid));

  // Nothing ignores SIGTERM this time, so the first signal is enough and SIGKILL must not be the
  // one reported.
  spec = sh("sleep 60");
  spec.timeout = 100ms;
  auto polite = run_process(spec);
  ASSERT_TRUE(polite);
  EXPECT_TRUE(polite->timed_out);
  EXPECT_EQ(polite->signal, SIGTERM);
}

TEST_F(Process, KillProcessGroupEndsAndReapsAStartedGroup) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    ::execl("/bin/sh", "sh", "-c", "trap '' TERM; sleep 60 & sleep 60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits 5 s at most. The script sets its trap before it starts a sleep, so once a second member
  // is seen SIGTERM is already ignored and the kill has to go on to SIGKILL.
  for (int i = 0; i < 1000 && live_group_members(pid) < 2; ++i) std::this_thread::sleep_for(5ms);  // both sleeps started
  kill_process_group(pid, 50ms);
  EXPECT_TRUE(group_ends(pid));
  // -1 means there is no such child left to wait for; 0 would mean it still runs, and its pid that
  // it was a zombie until now.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
}

TEST_F(Process, FindProgramSearchesOnlyAbsoluteEntries) {
  TempDir dir;
  auto bin = dir.mkdir("bin");
  auto other = dir.mkdir("other");
  dir.write("rel/tool", "#!/bin/sh\n");
  dir.write("tool", "#!/bin/sh\n");
  auto plain = dir.write("bin/tool", "not executable");
  auto exe = dir.write("other/tool", "#!/bin/sh\n");
  ::chmod((dir / "rel/tool").c_str(), 0755);
  ::chmod((dir / "tool").c_str(), 0755);
  ::chmod(exe.c_str(), 0755);

  auto cwd = std::filesystem::current_path();
  // From here "." and "rel" both lead to an executable tool, so a search that honoured an empty or
  // relative entry would find one.
  std::filesystem::current_path(dir.path());
  set_program_search_path("::.:rel:" + bin.string() + ":" + other.string());
  auto found = find_program("tool");
  set_program_search_path(":.:rel:" + bin.string());
  auto only_plain = find_program("tool");
  set_program_search_path(":.:rel");
  auto none = find_program("tool");
  std::filesystem::current_path(cwd);

  EXPECT_EQ(found, exe);            // an executable one wins over a plain file earlier on
  EXPECT_EQ(only_plain, plain);     // else the plain file, so running it says why not
  EXPECT_EQ(none, std::nullopt);    // never the working folder or a relative entry
  // The folder holds a real tool, so "../other/tool" joined to it would lead back to that file;
  // the name itself has to be refused.
  set_program_search_path(other.string());
  for (const char* bad : {"", "../other/tool", "other/tool", "-tool", ".", ".."})
    EXPECT_EQ(find_program(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace wexa
