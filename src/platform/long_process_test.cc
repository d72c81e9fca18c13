/*
 * Runs real child processes, chiefly /bin/sh scripts, through LongProcess and checks their output,
 * exit codes and the end of their whole group. The package-manager and port-probe tests that
 * follow start no child of their own. The search path and the accounting switch outlive a single
 * test, so a test that changes one sets it again before it ends.
 */
#include "platform/long_process.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/package_manager.h"
#include "platform/port_probe.h"
#include "platform/process_accounting.h"
#include "tests/support/process_group.h"

namespace wexa {
namespace {

ProcessSpec sh(std::string script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", std::move(script)};
  return spec;
}

// Blocks until every holder of the write end has closed it, then closes fd, which the caller has
// taken over.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

TEST(LongProcess, ReportsTheExitCodeAndHandsOutItsOutput) {
  auto p = LongProcess::start(sh("echo hello; exit 3"));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(read_all(p->take_out()), "hello\n");
  ExitPoll poll;
  // End of output can come before the exit can be reported, so this polls every 10 ms, for about 5
  // s at most.
  for (int i = 0; i < 500 && (poll = p->poll_exit()).running; ++i) ::usleep(10000);
  EXPECT_FALSE(poll.running);
  EXPECT_EQ(poll.exit_code, 3);
  p->stop();
}

TEST(LongProcess, ALeaderWhoseMainThreadEndedHasEndedAndKeepsItsCode) {
  ProcessSpec spec;
  spec.program = WEXA_MAIN_THREAD_ENDS_FIRST;
  auto p = LongProcess::start(spec);
  ASSERT_TRUE(p.has_value());
  for (int i = 0; i < 500 && !main_thread_ended(p->pid()); ++i) ::usleep(10000);
  ASSERT_TRUE(main_thread_ended(p->pid()));
  // Its other thread lives on for a while, and the kernel reports the exit only after it.
  for (int i = 0; i < 2; ++i) {
    // The first poll may wait for the kernel's report; the second must answer the same code from
    // what was kept.
    auto poll = p->poll_exit();
    EXPECT_FALSE(poll.running);
    EXPECT_EQ(poll.exit_code, 3);
  }
  p->stop();
}

TEST(LongProcess, StopEndsTheWholeGroup) {
  auto p = LongProcess::start(sh("sleep 60 & sleep 60 & wait"));
  ASSERT_TRUE(p.has_value());
  // Copied now because stop() resets the stored pid to -1.
  pid_t pgid = p->pid();
  ::usleep(100000);
  // The shell and its two sleeps make three; more than one shows that stop() has descendants to
  // end.
  EXPECT_GT(testing::live_group_members(pgid), 1);
  EXPECT_TRUE(measure_group(pgid).has_value());
  p->stop();
  EXPECT_EQ(testing::live_group_members(pgid), 0);
}

TEST(LongProcess, ReleasingWithoutStopLetsTheWatchdogEndTheGroup) {
  pid_t pgid;
  {
    // The sleep inherits the ignored SIGTERM, so only SIGKILL can empty this group.
    auto p = LongProcess::start(sh("trap '' TERM; sleep 60 & wait"));
    ASSERT_TRUE(p.has_value());
    pgid = p->pid();
    ::usleep(100000);
  }
  EXPECT_TRUE(testing::group_ends(pgid));
}

TEST(LongProcess, AccountingCanBeMadeToFail) {
  set_accounting_fails(true);
  EXPECT_FALSE(measure_group(::getpgrp()).has_value());
  set_accounting_fails(false);
}

TEST(PackageManagerCommand, AcceptsOnlyTheFourNamesAndStripsAgentVariables) {
  for (std::string bad : {"PNPM", "npm; rm -rf ~", "node", ""})
    EXPECT_EQ(package_manager_command(bad, {"run", "dev"}, "/tmp").error(), "unsupported package manager") << bad;
  // A folder that does not exist makes the lookup fail even where bun is installed.
  set_program_search_path("/nonexistent");
  EXPECT_EQ(package_manager_command("bun", {}, "/tmp").error(),
            "Could not run `bun`. Install Node.js (and bun) and ensure it is on PATH.");
  set_program_search_path(std::getenv("PATH") ? std::getenv("PATH") : "");
  // Skipped where npm is not installed.
  if (auto spec = package_manager_command("npm", {"run", "dev"}, "/tmp")) {
    EXPECT_EQ(spec->set_env.at("CI"), "true");
    // One entry for each name in agent_env_names, so this number changes with that list.
    EXPECT_EQ(spec->unset_env.size(), 21u);
    EXPECT_EQ(spec->args, (std::vector<std::string>{"run", "dev"}));
  }
}

// Relies on nothing listening on port 1 of the test machine.
TEST(PortProbe, FreePortIsNotReady) { EXPECT_FALSE(probe_port(1)); }

}  // namespace
}  // namespace wexa
