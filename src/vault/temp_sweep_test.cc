/*
 * Checks that the sweep deletes left-over temp files and spares the rest, first by a direct call
 * and then through the opening of a vault. The sweep judges a file by its name, writer and age, so
 * the names are built with either a finished child's pid or the test's own.
 */
#include "vault/temp_sweep.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/grants.h"
#include "vault/listing.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using wexa::testing::TempDir;

// A process id that was just in use and is gone now.
pid_t dead_pid() {
  // The child must be reaped: until waitpid returns it may be a zombie, whose pid still answers
  // signal 0. _exit skips the exit handlers copied from the test process.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// temp_of("a.md", 1234, 3) gives ".a.md.1234.3.tmp".
std::string temp_of(std::string_view name, pid_t pid, int counter) {
  return "." + std::string(name) + "." + std::to_string(pid) + "." + std::to_string(counter) + ".tmp";
}

TEST(TempSweep, RemovesOnlyOurTempsWhoseWriterIsGoneOrThatAreOld) {
  TempDir vault, outside;
  const pid_t dead = dead_pid();
  const pid_t live = ::getpid();
  const std::string stale = temp_of("a.md", dead, 3);
  const std::string in_progress = temp_of("b.md", live, 4);
  const std::string old_live = temp_of("c.md", live, 5);
  vault.write(stale, "x");
  vault.write("blog/" + stale, "x");
  vault.write(".wexa/" + temp_of("config.json", dead, 1), "x");
  vault.write(in_progress, "x");
  vault.write(old_live, "x");
  // Two hours exceeds the default limit of one, so this file goes although its writer is alive.
  fs::last_write_time(vault / old_live, fs::file_time_type::clock::now() - std::chrono::hours(2));
  // Not ours, or not ours to touch.
  for (const char* keep : {".a.md.tmp", "a.md.1.2.tmp", "notes.md"}) vault.write(keep, "user");
  vault.write("node_modules/" + stale, "x");
  // A folder stays even under a temp name, since the sweep removes regular files only.
  vault.mkdir(temp_of("folder", dead, 9));
  outside.write(stale, "x");
  fs::create_directory_symlink(outside.path(), vault / "linked");

  EXPECT_EQ(sweep_stale_temp_files(vault.path()), 4u);
  for (const auto& gone : {vault / stale, vault / "blog" / stale, vault / ".wexa" / temp_of("config.json", dead, 1),
                           vault / old_live})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  for (const auto& kept : {vault / in_progress, vault / ".a.md.tmp", vault / "a.md.1.2.tmp", vault / "notes.md",
                           vault / "node_modules" / stale, vault / temp_of("folder", dead, 9), outside / stale})
    EXPECT_TRUE(fs::exists(kept)) << kept;
}

TEST(TempSweep, OpeningAVaultSweepsIt) {
  TempDir t, vault;
  t.mkdir("config");
  set_grants_path(t / "config/wexa-vault-grants.json");
  add_vault_grant(vault.path().string());
  const std::string stale = temp_of("n.md", dead_pid(), 1);
  vault.write(stale, "x");
  vault.write("n.md", "x");
  // Opening another folder first, so the listing below opens this vault anew.
  set_open_project(t.path(), std::nullopt);
  ASSERT_TRUE(list_vault(vault.path().string(), true));
  EXPECT_FALSE(fs::exists(vault / stale));
  EXPECT_TRUE(fs::exists(vault / "n.md"));
  // Resets the shared grants path, which would otherwise still point into this test's temporary
  // folder.
  set_grants_path(std::nullopt);
}

}  // namespace
}  // namespace wexa
