/*
 * Starts real shell scripts through spawn_detached and open_new_instance and checks what they
 * report about themselves. Each script writes to a file in a temporary folder and ends with an
 * "end" line, which wait_for_file polls for because the started program runs on its own. The
 * refusals are checked by their exact text, and by the output file staying absent.
 */
#include "desktop/desktop_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/grants.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::ScopedEnv;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

fs::path script(const TempDir& dir, const std::string& name, const std::string& body) {
  auto path = dir.write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// Waits for a file the started program writes (it runs on its own, so it takes a moment).
std::string wait_for_file(const fs::path& path) {
  // Each loop gives up after 400 waits of 50 ms, about 20 seconds. The text found so far is then
  // returned, so the caller's comparison fails instead of the test hanging.
  for (int i = 0; i < 400 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The writer may still be writing: wait for the line it writes last.
  for (int i = 0; i < 400 && read_file(path).find("end\n") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return read_file(path);
}

TEST(DetachedStart, OwnSessionNothingOfOursAndReapedWhenItEnds) {
  TempDir dir;
  const auto out = dir / "seen";
  // A descriptor of ours without close-on-exec: the program must not get it.
  int leaked = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  // Descriptors 0 to 2 are examined separately by the probe, so the leaked one must lie above
  // them.
  ASSERT_GE(leaked, 3);
  // The sed cuts everything up to the closing bracket of the command name, so a space in that name
  // cannot shift the fields. The descriptors are read before the output is redirected to the file,
  // and therefore show what the program was given.
  auto program = script(dir, "probe",
                        "set -- $(cat /proc/$$/stat | sed 's/.*) //')\n"  // state ppid pgrp session ...
                        "fds=$(for n in 0 1 2; do readlink /proc/$$/fd/$n; done)\n"
                        "{ echo \"pgrp=$3 session=$4 self=$$\"; pwd; echo \"$fds\";\n"
                        "  [ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && echo leaked; echo end; } > " +
                            out.string() + "\n");
  ProcessSpec spec;
  spec.program = program;
  spec.cwd = dir.path();
  spec.capture_stdout = true;  // ignored: a detached program's output goes nowhere
  auto pid = spawn_detached(spec);
  ::close(leaked);
  ASSERT_TRUE(pid) << pid.error().text;
  auto seen = wait_for_file(out);
  const auto self = std::to_string(*pid);
  // Process group and session both equal to the pid mean that the program leads its own session.
  EXPECT_EQ(seen, "pgrp=" + self + " session=" + self + " self=" + self + "\n" + dir.path().string() +
                      "\n/dev/null\n/dev/null\n/dev/null\nend\n");
  // Ended and reaped: a zombie would still answer a signal 0.
  bool gone = false;
  for (int i = 0; i < 400 && !gone; ++i) {
    gone = ::kill(*pid, 0) != 0 && errno == ESRCH;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone);

  // A missing program or working folder must fail in the call itself, not later in the child.
  spec.program = dir / "missing";
  auto missing = spawn_detached(spec);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
  spec.program = program;
  spec.cwd = dir / "no-folder";
  EXPECT_FALSE(spawn_detached(spec));
}

TEST(NewInstance, StartsTheProgramWithTheVaultAsSentOnlyWhenPicked) {
  TempDir config;
  TempDir picked;
  TempDir never;
  set_grants_path(config / "wexa-vault-grants.json");
  add_vault_grant(picked.path());
  // Set here so that the script's env=unset line proves the new instance does not inherit it.
  ScopedEnv env("WEXA_OPEN_VAULT", "/somewhere/else");

  TempDir dir;
  const auto out = dir / "argv";
  // The bar after each argument makes its end visible, so surrounding spaces and extra arguments
  // show up in the comparison.
  auto recorder = script(dir, "wexa", "{ printf '%s|' \"$@\"; echo; echo \"env=${WEXA_OPEN_VAULT-unset}\"; echo end; } > " +
                                          out.string() + "\n");
  const std::string sent = "  " + picked.path().string() + "  ";
  ASSERT_EQ(open_new_instance(recorder, sent), Result(nullptr));
  EXPECT_EQ(wait_for_file(out), "--new-window|--vault|" + sent + "|\nenv=unset\nend\n");
  // Without the removal the next wait would find this run's finished file and return at once.
  fs::remove(out);

  // An absent vault and a blank one both start the program with --new-window alone.
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>(" ")}) {
    ASSERT_EQ(open_new_instance(recorder, none), Result(nullptr));
    EXPECT_EQ(wait_for_file(out), "--new-window|\nenv=unset\nend\n");
    fs::remove(out);
  }

  auto refused = open_new_instance(recorder, never.path().string());
  EXPECT_EQ(refused, Result(fail("Wexa can only open a folder you picked.")));
  auto gone = open_new_instance(dir / "gone", std::nullopt);
  EXPECT_EQ(gone, Result(fail("No such file or directory (os error 2)")));
  ::chmod(recorder.c_str(), 0644);
  // The file still exists, so the stat check passes and the error comes from the start, with its
  // prefix.
  auto cannot = open_new_instance(recorder, std::nullopt);
  EXPECT_EQ(cannot, Result(fail("Could not open another Wexa: Permission denied (os error 13)")));
  // Gives a script started by mistake time to write its file before the check that none exists.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(out));  // the refused calls started nothing
  set_grants_path(std::nullopt);
}

TEST(Desktop, CanSelfUpdateIsFalseOnLinux) { EXPECT_EQ(can_self_update(), Result(false)); }

}  // namespace
}  // namespace wexa
