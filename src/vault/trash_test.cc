#include "vault/trash.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <glib.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <atomic>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "shell/text_helpers.h"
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

// Names up to the longest a folder takes go to the trash, whose info file adds ".trashinfo" to
// the name there: that name is cut short before the extension, in whole characters, and the
// info keeps the whole name for restoring.
bool is_ascii_name(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST_F(Trash, NamesUpToTheLongestGoToTheTrashUnderANameItsInfoFits) {
  std::vector<std::string> names;
  for (std::size_t size = 244; size <= 255; ++size) names.push_back(std::string(size - 3, 'n') + ".md");
  std::string wide;
  while (wide.size() + 2 + 3 <= 255) wide += "\xC3\xA9";
  names.push_back(wide + ".md");
  names.push_back(std::string(250, 'x'));
  for (const auto& name : names) {
    vault.write(name, name.substr(0, 8));
    ASSERT_EQ(answer(trash_path(v(), p(name))), R"({"outcome":"trashed","detail":""})") << name.size();
    EXPECT_FALSE(fs::exists(vault / name));
  }
  // A second entry of the same long name gets its own place too.
  vault.write(names[10], "again");
  ASSERT_EQ(answer(trash_path(v(), p(names[10]))), R"({"outcome":"trashed","detail":""})");
  std::string all_infos;
  std::size_t long_infos = 0;
  for (const auto& info : fs::directory_iterator(trash() / "info")) {
    const std::string info_name = info.path().filename().string();
    ASSERT_LE(info_name.size(), 255u);
    const std::string in_trash = info_name.substr(0, info_name.size() - std::string(".trashinfo").size());
    EXPECT_TRUE(fs::exists(fs::symlink_status(trash() / "files" / in_trash))) << info_name;
    EXPECT_TRUE(is_valid_utf8(in_trash)) << in_trash;
    if (in_trash.size() >= 240) ++long_infos;
    all_infos += read_file(info.path());
  }
  EXPECT_EQ(long_infos, names.size() + 1);
  for (const auto& name : names)
    if (is_ascii_name(name)) EXPECT_NE(all_infos.find("\nPath=" + p(name) + "\n"), std::string::npos) << name.size();
}

// A trash folder that is a link, or that is another user's, is no place for the user's notes:
// the trashing fails with a sentence and the note stays.
TEST_F(Trash, AHomeTrashThatIsALinkIsRefused) {
  TempDir elsewhere;
  fs::create_directories(trash());
  fs::rename(trash(), data_home_->path() / "Trash.kept");
  fs::create_directory_symlink(elsewhere.path(), trash());
  std::shared_ptr<void> restore(nullptr, [&](void*) {
    fs::remove(trash());
    fs::rename(data_home_->path() / "Trash.kept", trash());
  });
  vault.write("a.md", "a");
  auto got = trash_path(v(), p("a.md"));
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["outcome"], "failed");
  EXPECT_EQ((*got)["detail"], "Unable to trash " + p("a.md") + ": the trash folder " + trash().string() +
                                  " is not a folder of yours that Wexa can use.");
  EXPECT_TRUE(fs::exists(vault / "a.md"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// A vault on a tmpfs of its own, in a mount namespace of this test's: mounting needs root (as
// in CI), and without it the test fails rather than passing unrun.
class TmpfsTrash : public Trash {
 protected:
  void SetUp() override {
    Trash::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(::geteuid(), 0u) << "mounting a tmpfs for the vault needs root";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("tmpfs", top.path().c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    mounted = true;
    fs::create_directory(top / "site");
    set_open_project(top / "site", std::nullopt);
  }
  void TearDown() override {
    if (mounted) ::umount2(top.path().c_str(), MNT_DETACH);
  }
  std::string site() const { return (top / "site").string(); }
  fs::path own_trash() const { return top / (".Trash-" + std::to_string(::geteuid())); }
  void write(const std::string& rel, const std::string& text) const { std::ofstream(top / "site" / rel) << text; }

  TempDir top;
  bool mounted = false;
};

TEST_F(TmpfsTrash, TrashesIntoAPrivateTrashAtTheMountsTop) {
  write("a.md", "a");
  ASSERT_EQ(answer(trash_path(site(), site() + "/a.md")), R"({"outcome":"trashed","detail":""})");
  EXPECT_EQ(read_file(own_trash() / "files/a.md"), "a");
  EXPECT_TRUE(read_file(own_trash() / "info/a.md.trashinfo").starts_with("[Trash Info]\nPath=site/a.md\n"));
  EXPECT_EQ(fs::status(own_trash()).permissions(), fs::perms::owner_all);
  // One left open to everyone is made private before anything goes in.
  fs::permissions(own_trash(), fs::perms::all);
  fs::permissions(own_trash() / "files", fs::perms::all);
  write("b.md", "b");
  ASSERT_EQ(answer(trash_path(site(), site() + "/b.md")), R"({"outcome":"trashed","detail":""})");
  EXPECT_EQ(fs::status(own_trash()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(own_trash() / "files").permissions(), fs::perms::owner_all);
}

TEST_F(TmpfsTrash, ATrashFolderThatIsALinkOrAnotherUsersIsRefusedAndTheNoteStays) {
  TempDir elsewhere;
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a link", [&] { fs::create_directory_symlink(elsewhere.path(), own_trash()); }},
      {"another user's", [&] {
         fs::create_directory(own_trash());
         ASSERT_EQ(::chown(own_trash().c_str(), 4242, 4242), 0);
       }},
      {"another user's files folder", [&] {
         fs::create_directories(own_trash() / "files");
         ASSERT_EQ(::chown((own_trash() / "files").c_str(), 4242, 4242), 0);
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(own_trash());
    c.plant();
    write("a.md", "a");
    auto got = trash_path(site(), site() + "/a.md");
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ((*got)["outcome"], "failed") << c.name;
    EXPECT_TRUE((*got)["detail"].get<std::string>().ends_with("is not a folder of yours that Wexa can use.")) << c.name;
    EXPECT_EQ(read_file(top / "site/a.md"), "a") << c.name;
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << c.name;
  }
  // Under a shared trash the sentence names the folder that was refused there.
  fs::remove_all(own_trash());
  const fs::path shared_own = top / ".Trash" / std::to_string(::geteuid());
  fs::create_directories(shared_own / "files");
  fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
  ASSERT_EQ(::chown((shared_own / "files").c_str(), 4242, 4242), 0);
  auto got = trash_path(site(), site() + "/a.md");
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["detail"], "Unable to trash " + site() + "/a.md: the trash folder " + (shared_own / "files").string() +
                                  " is not a folder of yours that Wexa can use.");
  EXPECT_EQ(read_file(top / "site/a.md"), "a");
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
