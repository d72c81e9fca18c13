// Every command that writes, on a real full disk and a real read-only mount: each answers the
// one sentence a user reads for a failed write, never the system's text of the error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "media/spell_dictionary.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using wexa::testing::SmallDisk;
using wexa::testing::TempDir;

enum class Failure { Full, ReadOnly };

constexpr const char* kFull = "There is no space left on the disk.";

std::string read_only(std::string_view name) { return std::string(name) + " is read-only or in use by another program."; }

struct Case {
  const char* command;
  // The answer on a read-only mount; a full disk answers kFull for every command.
  std::string on_read_only;
  // Writes no bytes, so the small disk fails it only with its entries gone too.
  bool only_entries = false;
};

class DiskFailures : public ::testing::TestWithParam<Failure> {
 protected:
  void SetUp() override {
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    vault = disk.mkdir("vault");
    disk.mkdir("data");
    app.data_dir = disk / "data";
    disk.write("vault/a.md", "# A\n");
    disk.write("vault/n.md", "---\ntags: [blog]\n---\nSee [a](a.md).\n");
    picture = outside.write("photo.png", "\x89PNG\r\n\x1a\n not drawn, only copied");
    disk.write("repo/a.txt", "one\n");
    const std::string repo = (disk / "repo").string();
    ASSERT_EQ(std::system(("cd '" + repo + "' && git init -q -b main && git add a.txt && "
                           "git -c user.name=t -c user.email=t@t commit -qm one")
                              .c_str()),
              0);
    // Same bytes, another time: status finds the entry unchanged and wants to write the index.
    fs::last_write_time(disk / "repo/a.txt", fs::last_write_time(disk / "repo/a.txt") - std::chrono::hours(24));
    set_open_project(vault, std::nullopt);
    drop_spell_dictionary();
  }
  void TearDown() override { drop_spell_dictionary(); }

  json args_of(std::string_view command) const {
    const std::string v = vault.string();
    if (command == "rewrite_links") return {{"vault", v}, {"oldRel", "a.md"}, {"newRel", "b.md"}};
    if (command == "rename_tag") return {{"vault", v}, {"from", "blog"}, {"to", "news"}};
    if (command == "write_wexa_json") return {{"vault", v}, {"relPath", ".wexa/types.json"}, {"updates", {{"x", 1}}}};
    if (command == "import_image")
      return {{"vault", v}, {"relDir", "images"}, {"nameHint", ""}, {"sourceAbs", picture.string()}};
    if (command == "create_folder") return {{"vault", v}, {"relDir", ""}, {"name", "drafts"}};
    if (command == "save_recovery_data")
      return {{"value", {{"originalPath", (vault / "a.md").string()}, {"content", "unsaved"}}}};
    if (command == "prefs_set") return {{"value", {{"scheme", "dark"}}}};
    if (command == "save_crash_report") return {{"value", {{"message", "boom"}}}};
    if (command == "spell_add") return {{"word", "blorptastic"}};
    if (command == "git_status") return {{"root", (disk / "repo").string()}, {"content", nullptr}};
    return {};
  }

  Result call(std::string_view name) {
    auto answer = std::make_shared<std::promise<Result>>();
    auto got = answer->get_future();
    EXPECT_TRUE(dispatcher.dispatch(name, args_of(name), [answer](Result r) { answer->set_value(std::move(r)); }));
    return got.get();
  }

  SmallDisk disk;
  TempDir outside;
  fs::path vault;
  fs::path picture;
  App app;
  Dispatcher dispatcher{all_commands(), app};
};

TEST_P(DiskFailures, EachCommandAnswersTheSentenceForAFailedWrite) {
  const Case cases[] = {
      {"rewrite_links", read_only("n.md")},
      {"rename_tag", read_only("n.md")},
      {"write_wexa_json", read_only("types.json")},
      {"import_image", read_only("images")},
      {"save_recovery_data", read_only("recovery")},
      {"save_crash_report", read_only("crash-reports.json")},
      {"prefs_set", read_only("wexa-prefs.json")},
      {"spell_add", read_only("wexa-user-dictionary.txt")},
      // Reading a repository needs no write: status answers on a read-only mount.
      {"git_status", ""},
      // Last: the entries it takes stay taken.
      {"create_folder", read_only("drafts"), true},
  };
  if (GetParam() == Failure::Full)
    disk.fill();
  else
    disk.make_read_only();
  for (const auto& c : cases) {
    if (c.only_entries && GetParam() == Failure::Full) disk.take_entries();
    // The repository is the project the status command may read.
    set_open_project(std::string_view(c.command) == "git_status" ? disk / "repo" : vault, std::nullopt);
    auto got = call(c.command);
    const std::string want = GetParam() == Failure::Full ? kFull : c.on_read_only;
    if (want.empty()) {
      EXPECT_TRUE(got) << c.command << ": " << got.error();
      continue;
    }
    EXPECT_FALSE(got) << c.command << " wrote on a failing disk: " << got->dump();
    if (!got) EXPECT_EQ(got.error(), want) << c.command;
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskFailures, ::testing::Values(Failure::Full, Failure::ReadOnly),
                         [](const auto& info) { return info.param == Failure::Full ? "Full" : "ReadOnly"; });

}  // namespace
}  // namespace wexa
