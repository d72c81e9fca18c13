// The sync step against stand-in package managers (shell scripts first on the search path) and
// against the dev-blog fixture's own Astro.
#include "site/astro_sync.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/package_manager.h"
#include "platform/process.h"
#include "site/schemas.h"
#include "tests/support/process_group.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
namespace fs = std::filesystem;

std::string env_path() { return std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"; }

// Empty pieces in the middle are kept, but a separator at the end adds none: "a\n" gives one
// piece, so the line counts below come out right.
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t p; (p = text.find(at, from)) != std::string::npos; from = p + 1) out.push_back(text.substr(from, p - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

// Runs the step against a shell script named npm in a folder that comes first on the search path.
// The empty node_modules folder is enough to get past the dependency check.
class AstroSyncFake : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.mkdir("node_modules");
    // The step refuses a folder outside the open project, so the temporary site has to be opened
    // first.
    set_open_project(site_.path(), std::nullopt);
    // The scripts need sh's own tools, found on the same search path.
    set_program_search_path((tools_ / "bin").string() + ":/usr/bin:/bin");
  }
  // The search path outlives the fixture object, so it is put back before the folder with the fake
  // npm goes away.
  void TearDown() override { set_program_search_path(env_path()); }

  // A stand-in `npm` whose `--version` works and whose sync runs `body`.
  void fake_npm(const std::string& body) {
    // `--version` is answered before the body, so a body that fails, sleeps or leaves a record
    // takes effect only when the sync itself is run.
    auto p = tools_.write("bin/npm", "#!/bin/sh\n[ \"$1\" = --version ] && { echo 10.0.0; exit 0; }\n" + body);
    ::chmod(p.c_str(), 0755);
  }

  Result sync(std::chrono::milliseconds limit = 10min) { return run_astro_sync(site_.path().string(), "npm", limit); }

  TempDir site_;
  TempDir tools_;
};

TEST_F(AstroSyncFake, TheChildGetsTheSyncArgvCiTrueAndNoAgentVariables) {
  // The vector keeps the variables set until the test ends. They have to be present in this
  // process for their absence in the child to prove anything.
  std::vector<std::unique_ptr<ScopedEnv>> agent;
  for (auto name : agent_env_names) agent.push_back(std::make_unique<ScopedEnv>(name.data(), "1"));
  // The opposite value here shows that the child's CI=true is set for it and not inherited.
  ScopedEnv ci("CI", "false");
  const auto record = tools_ / "record";
  // The bar after each argument makes the boundaries visible, so a joined or split argument would
  // show.
  fake_npm("printf '%s|' \"$@\" > '" + record.string() + ".argv'\nenv > '" + record.string() +
           ".env'\npwd > '" + record.string() + ".cwd'\necho synced\n");
  EXPECT_EQ(sync(), Result("synced"));
  EXPECT_EQ(read_file(record.string() + ".argv"), "exec|--|astro|sync|");
  EXPECT_EQ(read_file(record.string() + ".cwd"), site_.path().string() + "\n");
  auto env = split(read_file(record.string() + ".env"), '\n');
  EXPECT_NE(std::find(env.begin(), env.end(), "CI=true"), env.end());
  for (auto name : agent_env_names)
    for (const auto& line : env) EXPECT_FALSE(line.starts_with(std::string(name) + "=")) << line;
}

TEST_F(AstroSyncFake, AnswersTheLastNonBlankLinesStderrAfterStdout) {
  // Standard error printed first still comes last; escape-only and blank lines are no lines.
  fake_npm(
      "echo 'warn 1' >&2\nprintf '\\033[2K\\033[1G\\n   \\n' >&2\necho 'warn 2' >&2\n"
      "for i in 1 2 3 4 5 6 7 8 9 10; do printf '\\033[32mstep %s\\033[0m\\n\\n' $i; done\n");
  // Three lines are kept: the two warnings take the last places and leave one for standard output,
  // its step 10.
  EXPECT_EQ(sync(), Result("step 10\nwarn 1\nwarn 2"));

  // Of 20 lines the last 12 are kept, 9 to 20. Standard error holds only colour codes, which leave
  // a blank line once removed and so take no place.
  fake_npm("for i in $(seq 1 20); do echo \"line $i\"; done\nprintf '\\033[31m\\033[0m\\n' >&2\nexit 1\n");
  std::string twelve;
  for (int i = 9; i <= 20; ++i) twelve += (i > 9 ? "\n" : "") + ("line " + std::to_string(i));
  EXPECT_EQ(sync(), fail(twelve));

  fake_npm("exit 0\n");
  // Success without output is an empty answer, not an error.
  EXPECT_EQ(sync(), Result(""));
  fake_npm("kill -9 $$\n");
  EXPECT_EQ(sync(), fail(""));  // a signal is a failure
}

TEST_F(AstroSyncFake, AFullStderrDoesNotStallTheStep) {
  // 200 KB on stderr before a byte of stdout: more than a pipe holds.
  fake_npm("head -c 200000 /dev/zero | tr '\\0' 'e' | fold -w 100 >&2\necho >&2\necho done\necho last >&2\n");
  // If standard output were read to its end first, the script would block on its full stderr and
  // the step would sit there until the time limit.
  auto got = sync();
  // The message is cut because a failure here may carry very long lines.
  ASSERT_TRUE(got) << got.error().substr(0, 200);
  EXPECT_EQ(split(got->get<std::string>(), '\n').back(), "last");
}

TEST_F(AstroSyncFake, ATimeLimitEndsTheWholeGroup) {
  const auto pid_file = tools_ / "pid";
  // Two sleeps, one in the background: ending only the shell would leave them running and the
  // count below above zero.
  fake_npm("echo $$ > '" + pid_file.string() + "'\nsleep 60 & sleep 60\n");
  EXPECT_EQ(sync(2s), fail("astro sync did not finish within 10 minutes, so Wexa stopped it."));
  // Shows that the script really started; without the file there would be no group to ask about.
  ASSERT_TRUE(fs::exists(pid_file));
  // The script's own pid serves as the group id, which holds because the step starts it as the
  // leader of its own group.
  EXPECT_EQ(testing::live_group_members(std::stoi(read_file(pid_file))), 0);
}

TEST_F(AstroSyncFake, AKilledHostLeavesNoSyncBehind) {
  const auto pid_file = tools_ / "pid";
  // Written under another name and then moved, so the loop below cannot find the file while it is
  // still empty.
  fake_npm("echo $$ > '" + pid_file.string() + ".tmp'\nmv '" + pid_file.string() + ".tmp' '" + pid_file.string() +
           "'\nsleep 60 & sleep 60\n");
  pid_t host = ::fork();
  ASSERT_GE(host, 0);
  // The child plays the host and sits in the sync until it is killed. Should the sync return,
  // `_exit` leaves without running destructors, which would remove the temporary folders the
  // parent still uses.
  if (host == 0) {
    (void)sync();
    ::_exit(0);
  }
  // Waits up to 6000 times 10 ms, one minute, and goes on as soon as the file appears.
  for (int i = 0; i < 6000 && !fs::exists(pid_file); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(pid_file));
  const pid_t group = std::stoi(read_file(pid_file));
  // Without this check the last one would also pass for a group that never ran.
  EXPECT_GT(testing::live_group_members(group), 0);
  ::kill(host, SIGKILL);
  ::waitpid(host, nullptr, 0);
  // SIGKILL leaves the host no chance to clean up, so something outside it has to end the group.
  EXPECT_TRUE(testing::group_ends(group));
}

TEST_F(AstroSyncFake, RefusalsBeforeAnythingRuns) {
  // Any run of the fake other than `--version` would create this file, so its absence at the end
  // shows that no refusal got as far as the sync.
  const auto ran = tools_ / "ran";
  fake_npm("touch '" + ran.string() + "'\n");
  // Names are matched whole and by case, so neither capitals nor a command added after "npm" gets
  // through.
  EXPECT_EQ(run_astro_sync(site_.path().string(), "PNPM"), fail("unsupported package manager"));
  EXPECT_EQ(run_astro_sync(site_.path().string(), "npm; rm -rf ~"), fail("unsupported package manager"));
  // Counts on there being no `bun` in /usr/bin or /bin, the other folders on the search path.
  EXPECT_EQ(run_astro_sync(site_.path().string(), "bun"),
            fail("`bun` was not found on PATH. Install it, or choose another package manager in Settings → Content, "
                 "then try again."));
  TempDir elsewhere;
  EXPECT_EQ(run_astro_sync(elsewhere.path().string(), "npm"), fail("That location is outside the open project."));
  // Removes the folder only because it is empty. This comes last, as the step cannot get past the
  // dependency check afterwards.
  fs::remove(site_ / "node_modules");
  EXPECT_EQ(sync(), fail("Dependencies missing. Run `npm install` in:\n" + site_.path().string()));
  EXPECT_FALSE(fs::exists(ran));
}

// The real step of the dev-blog fixture, on a copy.
class AstroSyncReal : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_search_path(env_path());
    fs::path fixture = fs::path(WEXA_SOURCE_DIR) / "tests/fixtures/dev-blog";
    ASSERT_TRUE(fs::exists(fixture / "node_modules/astro"))
        << "the dev-blog fixture has no node_modules: run scripts/setup.sh";
    ProcessSpec copy;
    copy.program = "/bin/cp";
    // The target must not exist yet, or cp would put the copy inside it. `-a` keeps links as links
    // and preserves file times.
    copy.args = {"-a", fixture.string(), root_.string()};
    ASSERT_EQ(run_process(copy)->exit_code, 0);
    set_open_project(root_, std::nullopt);
  }

  TempDir tmp_;
  // Built from tmp_, which therefore has to be declared before it.
  fs::path root_ = tmp_ / "dev-blog";
  ScopedEnv no_telemetry_{"ASTRO_TELEMETRY_DISABLED", "1"};
  ScopedEnv quiet_npm_{"npm_config_loglevel", "silent"};
};

TEST_F(AstroSyncReal, WritesTheBlogSchemaAndFailsOnABrokenConfig) {
  auto got = run_astro_sync(root_.string(), "npm");
  ASSERT_TRUE(got) << got.error();
  EXPECT_LE(split(got->get<std::string>(), '\n').size(), 3u) << got->get<std::string>();
  auto schemas = read_astro_schemas(root_.string());
  ASSERT_TRUE(schemas);
  ASSERT_EQ(schemas->size(), 1u);
  EXPECT_EQ((*schemas)[0].name, "blog");
  EXPECT_FALSE((*schemas)[0].stale);
  EXPECT_NE((*schemas)[0].json.find("pubDate"), std::string::npos);

  const auto config = root_ / "src/content.config.ts";
  timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  // One minute ahead makes the config clearly newer than the schema just written, even where file
  // times are coarse.
  later[0].tv_sec = later[1].tv_sec = ::time(nullptr) + 60;
  later[0].tv_nsec = later[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, config.c_str(), later, 0), 0);
  EXPECT_TRUE(read_astro_schemas(root_.string())->at(0).stale);

  // The temporary stream closes at the end of the statement, so the broken line is on disk before
  // the sync starts.
  std::ofstream(config, std::ios::app) << "\nexport const broken = {;\n";
  auto broken = run_astro_sync(root_.string(), "npm");
  ASSERT_FALSE(broken);
  auto lines = split(broken.error(), '\n');
  EXPECT_LE(lines.size(), 12u);
  // File name and ERROR must stand in the same line, which shows that the useful part of the
  // output survives the cut to 12 lines.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("content.config.ts") != std::string::npos && l.find("ERROR") != std::string::npos;
  })) << broken.error();
}

}  // namespace
}  // namespace wexa
