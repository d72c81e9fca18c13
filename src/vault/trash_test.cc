#include "vault/trash.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <atomic>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/move_copy.h"
#include "vault/rename.h"
#include "vault/watcher.h"

namespace wexa {
namespace {

using wexa::testing::ScopedEnv;
using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

// GLib reads XDG_DATA_HOME once per process, so the whole suite shares one data folder, on
// the file system of the temporary vaults (GIO uses the home trash only on its own device).
class Trash : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = std::make_unique<TempDir>();
    env_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", data_home_->path().string());
  }
  static void TearDownTestSuite() {
    env_.reset();
    data_home_.reset();
  }
  void SetUp() override {
    if (fs::path(g_get_user_data_dir()) != data_home_->path())
      GTEST_SKIP() << "GLib had read its data folder before this suite set it";
    set_open_project(vault.path(), std::nullopt);
  }
  std::string v() const { return vault.path().string(); }
  std::string p(std::string_view rel) const { return (vault / rel).string(); }
  static fs::path trash() { return data_home_->path() / "Trash"; }
  static std::string answer(const Result& r) { return r ? r->dump() : "error: " + r.error(); }

  TempDir vault;
  static inline std::unique_ptr<TempDir> data_home_;
  static inline std::unique_ptr<ScopedEnv> env_;
};

TEST_F(Trash, NotesAndFoldersGoToTheTrashWithTheirInfo) {
  vault.write("a.md", "a");
  vault.write("f/b.md", "b");
  EXPECT_EQ(answer(trash_path(v(), p("a.md"))), R"({"outcome":"trashed","detail":""})");
  EXPECT_EQ(answer(trash_path(v(), p("f"))), R"({"outcome":"trashed","detail":""})");
  EXPECT_FALSE(fs::exists(vault / "a.md"));
  EXPECT_TRUE(fs::exists(trash() / "files/a.md"));
  EXPECT_TRUE(fs::exists(trash() / "info/a.md.trashinfo"));
  EXPECT_TRUE(fs::exists(trash() / "files/f/b.md"));
  EXPECT_TRUE(fs::exists(trash() / "info/f.trashinfo"));
}

// What the desktop's trash needs to restore each entry: its own name there, and an info
// naming where it came from and when.
TEST_F(Trash, EntriesOfOneNameKeepTheirOwnPlaceAndInfoInTheTrash) {
  vault.write("dup/x y.md", "first");
  ASSERT_EQ(answer(trash_path(v(), p("dup/x y.md"))), R"({"outcome":"trashed","detail":""})");
  vault.write("dup/x y.md", "second");
  ASSERT_EQ(answer(trash_path(v(), p("dup/x y.md"))), R"({"outcome":"trashed","detail":""})");
  EXPECT_EQ(read_file(trash() / "files/x y.md"), "first");
  EXPECT_EQ(read_file(trash() / "files/x y.2.md"), "second");
  for (const char* info : {"info/x y.md.trashinfo", "info/x y.2.md.trashinfo"}) {
    const std::string text = read_file(trash() / info);
    EXPECT_TRUE(text.starts_with("[Trash Info]\nPath=" + vault.path().string() + "/dup/x%20y.md\nDeletionDate="))
        << text;
    EXPECT_EQ(text.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2026-01-01T00:00:00\n").size() +
                               vault.path().string().size() + std::string("/dup/x%20y.md").size())
        << text;
  }
}

TEST_F(Trash, ALinkIsTrashedItselfNotWhatItPointsAt) {
  auto real = vault.write("real.md", "r");
  fs::create_symlink(real, vault / "alias.md");
  EXPECT_EQ(answer(trash_path(v(), p("alias.md"))), R"({"outcome":"trashed","detail":""})");
  EXPECT_TRUE(fs::exists(real));
  EXPECT_FALSE(fs::is_symlink(vault / "alias.md"));
}

TEST_F(Trash, RefusalsAndMissingPaths) {
  TempDir outside;
  auto there = outside.write("x.md", "x");
  EXPECT_EQ(answer(trash_path(v(), p("gone.md"))), R"({"outcome":"missing","detail":""})");
  EXPECT_EQ(answer(trash_path(v(), (outside / "gone.md").string())), R"({"outcome":"missing","detail":""})");
  EXPECT_EQ(answer(trash_path(v(), v())), "error: cannot delete the vault root");
  EXPECT_EQ(answer(trash_path(v(), there.string())), "error: path escapes vault");
  EXPECT_TRUE(fs::exists(there));
}

// The note's folder keeps trading places with a link to an outside folder holding a file of
// the same name: each call trashes the note or refuses, and the outside file is never touched.
TEST_F(Trash, AFolderSwappedForALinkOutDuringTheCallNeverTrashesWhatIsOutside) {
  TempDir outside;
  vault.write("f/a.md", "inside");
  fs::create_directory_symlink(outside.path(), vault / "l");
  const int real_folder = ::open((vault / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real_folder, 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const int root = ::open(vault.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (!stop) ::renameat2(root, "f", root, "l", RENAME_EXCHANGE);
    ::close(root);
  });
  int trashed_outside = 0, trashed_inside = 0;
  for (int call = 0; call < 100; ++call) {
    outside.write("a.md", "outside");
    if (::faccessat(real_folder, "a.md", F_OK, 0) != 0) {
      const int made = ::openat(real_folder, "a.md", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ::close(made);
    }
    auto got = trash_path(v(), p("f/a.md"));
    if (!got) {
      EXPECT_EQ(got.error(), "path escapes vault");
    }
    if (!fs::exists(outside / "a.md")) ++trashed_outside;
    if (::faccessat(real_folder, "a.md", F_OK, 0) != 0) ++trashed_inside;
  }
  stop = true;
  swapper.join();
  ::close(real_folder);
  EXPECT_EQ(trashed_outside, 0);
  EXPECT_GT(trashed_inside, 0);
  // Every info in the trash names the note's path in the vault, for restoring it there.
  for (const auto& info : fs::directory_iterator(trash() / "info"))
    EXPECT_EQ(read_file(info.path()).find(outside.path().string()), std::string::npos) << read_file(info.path());
}

TEST_F(Trash, AMountWithoutAUsableTrashFailsAndKeepsTheFile) {
  // /dev/shm is a system mount of its own, where GIO keeps no trash.
  std::error_code ec;
  fs::path shm = fs::path("/dev/shm") / ("wexa-trash-" + std::to_string(::getpid()));
  if (!fs::create_directory(shm, ec)) GTEST_SKIP() << "no /dev/shm here";
  std::shared_ptr<void> cleanup(nullptr, [&](void*) { fs::remove_all(shm, ec); });
  fs::path canonical = fs::canonical(shm);
  { std::ofstream(canonical / "a.md") << "a"; }
  set_open_project(canonical, std::nullopt);
  auto got = trash_path(canonical.string(), (canonical / "a.md").string());
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["outcome"], "failed");
  EXPECT_NE((*got)["detail"], "");
  EXPECT_TRUE(fs::exists(canonical / "a.md"));
}

// The events of a running watch. The batching thread is never joined and keeps the App it was
// given, so both live as long as the test program.
struct SeenEvents {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<ordered_json> payloads;
};

SeenEvents& seen() {
  static SeenEvents events;
  return events;
}

App& watching_app() {
  static App app = [] {
    App a;
    a.emit = [](std::string_view event, const ordered_json& payload) {
      if (event != "vault-changed") return;
      std::lock_guard lock(seen().mutex);
      seen().payloads.push_back(payload);
      seen().arrived.notify_all();
    };
    return a;
  }();
  return app;
}

TEST_F(Trash, UnderAWatchOwnRenamesAndTrashingStaySilentAndMovesComeBackAsRenames) {
  vault.write("a.md", "a");
  vault.write("gone.md", "g");
  vault.write("m.md", "m");
  vault.mkdir("dest");
  ASSERT_TRUE(watch_vault(v(), watching_app()));
  ASSERT_EQ(answer(rename_note(v(), p("a.md"), "b")), "\"" + p("b.md") + "\"");
  ASSERT_EQ(answer(trash_path(v(), p("gone.md"))), R"({"outcome":"trashed","detail":""})");
  ASSERT_EQ(answer(move_note(v(), p("m.md"), p("dest"))), "\"" + p("dest/m.md") + "\"");

  ordered_json move = {{"from", p("m.md")}, {"to", p("dest/m.md")}};
  std::vector<ordered_json> payloads;
  {
    std::unique_lock lock(seen().mutex);
    // Bounded so a watch that never reports fails the test instead of hanging it.
    seen().arrived.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const auto& payload : seen().payloads)
        for (const auto& rename : payload["renames"])
          if (rename == move) return true;
      return false;
    });
    payloads = seen().payloads;
  }
  unwatch_vault();
  bool moved = false;
  for (const auto& payload : payloads) {
    for (const auto& rename : payload["renames"]) {
      moved = moved || rename == move;
      EXPECT_NE(rename["from"], p("a.md")) << payload.dump();
    }
    for (const char* key : {"changed", "removed"})
      for (const auto& path : payload[key])
        for (const char* own : {"a.md", "b.md", "gone.md"}) EXPECT_NE(path, p(own)) << payload.dump();
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace wexa
