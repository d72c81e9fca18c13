/*
 * Writes small shell scripts into a temporary bin folder, puts that folder first on the search
 * path, and compares the exact sentence probe_tool gives for each. Where a program must not run,
 * the scripts would leave a marker file; where one must be killed, it leaves its pid.
 */
#include "platform/tool_probe.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;

class ProbeTool : public ::testing::Test {
 protected:
  // The scripts need sh's own tools, found on the same search path.
  void SetUp() override { set_program_search_path(bin_.string() + ":/usr/bin:/bin"); }
  void TearDown() override { set_program_search_path(std::getenv("PATH") ? std::getenv("PATH") : ""); }

  void script(std::string_view name, std::string_view body, mode_t mode = 0755) {
    auto p = dir_.write("bin/" + std::string(name), "#!/bin/sh\n" + std::string(body));
    ::chmod(p.c_str(), mode);
  }

  TempDir dir_;
  // Must stay below dir_: members are initialised in the order they are declared, and this one
  // creates its folder inside dir_.
  std::filesystem::path bin_ = dir_.mkdir("bin");
};

TEST_F(ProbeTool, WordsEachWayAToolCanFail) {
  script("ok", "echo 1.2.3\n");
  // The first stderr line is empty and the second padded, so the expected "boom" shows both the
  // skipping and the trimming, and "second" must not appear.
  script("boom", "echo >&2\necho '  boom  ' >&2\necho second >&2\nexit 1\n");
  script("silent", "exit 1\n");
  script("shim", "exit 127\n");
  // Without the execute bit the file is still found, as a plain file, so the failure comes from
  // starting it and is worded as a refused permission.
  script("plain", "exit 0\n", 0644);
  ::chmod(dir_.write("bin/noshell", "#!/nonexistent/interpreter\n").c_str(), 0755);

  const std::string nf = " was not found on PATH. Install it, or choose another package manager in Settings → Content, then try again.";
  const struct { const char* tool; std::optional<std::string> want; } cases[] = {
      {"ok", std::nullopt},
      {"wexa-nope", "`wexa-nope`" + nf},
      {"boom", "`boom` is installed but did not start: boom"},
      {"silent", "`silent --version` failed. Check that it works in a terminal in this project, then try again."},
      {"shim", "`shim`" + nf},
      {"noshell", "`noshell`" + nf},
      {"plain", "Could not run `plain`: Permission denied (os error 13)"},
  };
  for (const auto& c : cases) EXPECT_EQ(probe_tool(c.tool), c.want) << c.tool;
}

TEST_F(ProbeTool, OutsideTextNeverPicksAProgram) {
  TempDir work;
  auto marker = work / "ran";
  // Every copy of this script touches the same marker, so one check at the end covers all the
  // attempts.
  auto trap = "#!/bin/sh\ntouch '" + marker.string() + "'\n";
  for (const char* where : {"t", "rel/t"}) ::chmod(work.write(where, trap).c_str(), 0755);
  // A copy on the search path as well, which would run if a bad name were cut down to its last
  // part.
  script("t", "touch '" + marker.string() + "'\n");

  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  // From the working folder this leads out and back in to the executable t, so only the slash in
  // the name keeps it from running.
  auto dotted = "../" + work.path().filename().string() + "/t";
  for (const std::string& tool : {dotted, std::string("./t"), std::string("-t"), std::string("")})
    EXPECT_EQ(probe_tool(tool), "`" + tool + "` was not found on PATH. Install it, or choose another package manager in Settings → Content, then try again.");
  // bin_ is no longer on the path, and the entries left would each reach a t if they were taken
  // relative to the working folder.
  set_program_search_path(":.:rel");
  EXPECT_EQ(probe_tool("t"), "`t` was not found on PATH. Install it, or choose another package manager in Settings → Content, then try again.");
  // Put back before work is destroyed, so the process is not left in a folder that has been
  // removed.
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ProbeTool, ATimeLimitKillsTheToolAndItsChildren) {
  auto pid_file = dir_ / "pid";
  // The shell writes its pid, which is also the group id, before it starts sleep as a child.
  script("slow", "echo $$ >'" + pid_file.string() + "'\nsleep 60\n");
  // One second leaves the script time to write the pid file that the next check reads.
  EXPECT_EQ(probe_tool("slow", 1s), "`slow --version` failed. Check that it works in a terminal in this project, then try again.");
  EXPECT_TRUE(testing::group_ends(std::stoi(read_file(pid_file))));
}

}  // namespace
}  // namespace wexa
