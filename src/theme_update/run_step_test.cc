/*
 * Drives theme_run with a shell script in place of each of the four package managers, then checks
 * how the script was started, what the step answers and what is left running. The fixture puts the
 * scripts in one temporary folder and opens another as the site, where the script leaves argv.txt,
 * env.txt and pid.txt for the tests to read back. The tests steer the script through FAKE_
 * variables held by ScopedEnv, so these must be set before a run. The search path and time limit
 * are shared by the whole process, so TearDown puts both back.
 */
#include "theme_update/run_step.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <list>

#include <gtest/gtest.h>

#include "platform/package_manager.h"
#include "platform/process.h"
#include "tests/support/process_group.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::ScopedEnv;

// A package manager that records how it was run, prints FAKE_LINES numbered lines (ANSI
// coloured, a blank line between) to stdout or FAKE_STREAM, then sleeps FAKE_SLEEP seconds in
// a child and exits FAKE_EXIT.
constexpr const char* kFake =
    "#!/bin/sh\n"
    "[ \"$1\" = --version ] && { echo 1.0.0; exit 0; }\n"
    "echo \"$0 $*\" > argv.txt\n"
    "env > env.txt\n"
    "echo $$ > pid.txt\n"
    "i=1\n"
    "while [ $i -le ${FAKE_LINES:-0} ]; do\n"
    "  if [ \"$FAKE_STREAM\" = err ]; then printf '\\033[31mline %s\\033[0m  \\n\\n' $i >&2;\n"
    "  else printf '\\033[32mline %s\\033[0m\\t\\n \\n' $i; fi\n"
    "  i=$((i+1))\n"
    "done\n"
    "if [ -n \"$FAKE_SLEEP\" ]; then sleep $FAKE_SLEEP & wait; fi\n"
    "exit ${FAKE_EXIT:-0}\n";

class ThemeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* pm : {"pnpm", "npm", "yarn", "bun"}) {
      auto p = bin.write(pm, kFake);
      ::chmod(p.c_str(), 0755);
    }
    // The fakes' folder comes first, so they win over installed tools of the same name.
    set_program_search_path(bin.path().string() + ":.:/usr/bin:/bin");
    set_open_project(site.path(), std::nullopt);
  }
  void TearDown() override {
    // Zero restores the default; otherwise the 500 ms of the time limit test would carry over into
    // later tests.
    set_theme_step_limit_for_tests(std::chrono::milliseconds(0));
    // getenv gives null when PATH is unset, hence the fallback to an empty string.
    set_program_search_path(std::getenv("PATH") ? std::getenv("PATH") : "");
  }
  Result run(std::string_view pm, std::string_view step) { return theme_run(site.path().string(), pm, step); }
  // Answers the whole NAME=value line of the latest run, or an empty string when the variable was
  // absent. Matching the "=" too keeps CI from matching a longer name that starts the same way.
  std::string env_line(const std::string& name) {
    std::ifstream in(site / "env.txt");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with(name + "=")) return line;
    return "";
  }

  testing::TempDir bin;
  testing::TempDir site;
};

TEST_F(ThemeRun, ArgumentsAndEnvironmentOfEachStep) {
  // Every agent variable is set first, so its absence in env.txt later proves it was removed. A
  // list never moves its elements as it grows, so each guard stays in place.
  std::list<ScopedEnv> agents;
  for (auto name : agent_env_names) agents.emplace_back(name.data(), "1");  // literals: NUL-terminated
  {
    ScopedEnv no_ci("CI", std::nullopt);
    ASSERT_TRUE(run("pnpm", "install"));
    EXPECT_EQ(env_line("CI"), "");  // the install adds none
  }
  // "0" differs from both an absent CI and "true", so one value shows the install passing it
  // through and the build replacing it.
  ScopedEnv ci("CI", "0");
  const struct { const char* pm; const char* step; const char* argv; const char* ci; } cases[] = {
      {"pnpm", "install", "pnpm install --config.confirm-modules-purge=false", "CI=0"},
      {"yarn", "install", "yarn install", "CI=0"},
      {"npm", "install", "npm install", "CI=0"},
      {"bun", "install", "bun install", "CI=0"},
      {"pnpm", "build", "pnpm run build", "CI=true"},
      {"npm", "build", "npm run build", "CI=true"},
  };
  for (const auto& c : cases) {
    auto r = run(c.pm, c.step);
    ASSERT_TRUE(r) << c.pm << " " << c.step << ": " << r.error();
    EXPECT_EQ(*r, "") << c.pm;
    // The script records $0, so this also proves which folder's program ran.
    EXPECT_EQ(testing::read_file(site / "argv.txt"), (bin.path() / c.argv).string() + "\n");
    EXPECT_EQ(env_line("CI"), c.ci) << c.pm << " " << c.step;
    for (auto name : agent_env_names) EXPECT_EQ(env_line(std::string(name)), "") << name;
  }
}

TEST_F(ThemeRun, LastLinesOfTheOutput) {
  {
    ScopedEnv lines("FAKE_LINES", "10");
    // Each printed line carries colour codes, a trailing tab and a following line of one space;
    // none of these reach the answer or count towards its 3 lines.
    EXPECT_EQ(run("npm", "build"), "line 8\nline 9\nline 10");
  }
  {
    ScopedEnv lines("FAKE_LINES", "40");
    ScopedEnv stream("FAKE_STREAM", "err");
    ScopedEnv code("FAKE_EXIT", "2");
    auto r = run("npm", "build");
    ASSERT_FALSE(r);
    std::string want;
    // A failure keeps 15 lines: of 40, those from 40 - 15 + 1 = 26 onwards.
    for (int i = 26; i <= 40; ++i) want += (want.empty() ? "" : "\n") + std::string("line ") + std::to_string(i);
    EXPECT_EQ(r.error(), want);
  }
  ScopedEnv code("FAKE_EXIT", "1");
  // A silent failure is still a failure, with an empty sentence.
  EXPECT_EQ(run("npm", "install").error(), "");
}

TEST_F(ThemeRun, RefusesUnknownNamesAndMissingTools) {
  EXPECT_EQ(run("npm", "test").error(), "unknown step");
  EXPECT_EQ(run("pnpm ", "install").error(), "unsupported package manager");
  // With both names wrong, the package manager is reported, as it is checked before the step.
  EXPECT_EQ(run("pnpm ", "test").error(), "unsupported package manager");
  std::filesystem::remove(bin / "bun");
  EXPECT_EQ(run("bun", "install").error(),
            "`bun` was not found on PATH. Install it, or choose another package manager in Settings → Content, then "
            "try again.");

  // A pnpm planted in the site folder is never the one that runs.
  auto planted = site.write("pnpm", "#!/bin/sh\ntouch planted-ran\nexit 0\n");
  ::chmod(planted.c_str(), 0755);
  ASSERT_TRUE(run("pnpm", "install"));
  set_program_search_path(".:/nonexistent");
  EXPECT_FALSE(run("pnpm", "install"));
  // The planted script touches its mark before looking at its arguments, so even a --version probe
  // of it in the site would show here.
  EXPECT_FALSE(std::filesystem::exists(site / "planted-ran"));
}

TEST_F(ThemeRun, AStepPastItsTimeLimitIsStoppedWithItsGroup) {
  set_theme_step_limit_for_tests(std::chrono::milliseconds(500));
  ScopedEnv sleep("FAKE_SLEEP", "60");
  ScopedEnv lines("FAKE_LINES", "1");
  auto r = run("pnpm", "install");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The install step did not finish in 30 minutes, so Wexa stopped it.");
  // The script's own pid is also its group's id, as the step runs in a process group of its own.
  const pid_t group = std::stoi(testing::read_file(site / "pid.txt"));
  EXPECT_EQ(testing::live_group_members(group), 0);  // the sleeping child of the step too
}

}  // namespace
}  // namespace wexa
