// Links leading out of the vault, seen by every bulk command: none of them names or reads the
// outside notes, as reading one note through the gate would refuse them, while a folder link
// inside the vault is walked as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/vault_files.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using wexa::testing::read_file;
using wexa::testing::TempDir;

// A vault with three links leading out (a note, a folder, and a note inside a folder) and one
// folder link that stays inside, rebuilt for each test along with the folder outside.
class LinksOut : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capitals mark outside text: no inside note holds them, so finding them in an answer
    // proves a read.
    outside.write("secret.md", "---\ntags: [secretTag]\n---\nOUTSIDE TEXT [[inner]]\n");
    outside.write("folder/deep.md", "---\ntags: [secretTag]\n---\nOUTSIDE DEEP TEXT\n");
    // Carries the outside notes' tag as well, so rename_tag has an inside note to change while the
    // outside ones must stay as they are.
    vault.write("notes/a.md", "---\ntags: [mine, secretTag]\n---\ninside text [[b]]\n");
    vault.write("box/plain.md", "box text\n");
    fs::create_symlink(outside / "secret.md", vault / "lf.md");
    fs::create_directory_symlink(outside / "folder", vault / "ld");
    fs::create_symlink(outside / "secret.md", vault / "box/out.md");
    // Makes one note reachable by two paths, notes/a.md and inside/a.md.
    fs::create_directory_symlink(vault / "notes", vault / "inside");
    set_open_project(vault.path(), std::nullopt);
  }

  Result call(std::string_view name, json args) {
    // A promise cannot be copied, so the callback shares it by pointer and keeps it alive until it
    // has answered.
    auto answer = std::make_shared<std::promise<Result>>();
    auto got = answer->get_future();
    EXPECT_TRUE(dispatcher.dispatch(name, std::move(args), [answer](Result r) { answer->set_value(std::move(r)); }));
    // Waits here, so a test can treat a command as a plain call.
    return got.get();
  }

  // The order matters: the dispatcher takes `app`, so it is built after it and destroyed before
  // it, and the folders go last.
  TempDir vault, outside;
  App app;
  Dispatcher dispatcher{all_commands(), app};
};

TEST_F(LinksOut, BulkCommandsNeverReadOrNameOutsideNotes) {
  const std::string v = vault.path().string();
  const struct {
    const char* cmd;
    json args;
  } cases[] = {
      {"scan_notes", {{"vault", v}}},
      {"read_notes", {{"vault", v}}},
      {"search_notes", {{"vault", v}, {"query", "text"}, {"limit", 100}}},
      {"list_tags", {{"vault", v}}},
      {"scan_links", {{"vault", v}}},
  };
  for (const auto& c : cases) {
    Result r = call(c.cmd, c.args);
    ASSERT_TRUE(r) << c.cmd << ": " << r.error();
    // The whole encoded answer is searched, so a name or text slipping into any field is caught.
    const std::string text = *encoded_value(r);
    for (const char* never : {"OUTSIDE", "lf.md", "ld/", "out.md", "deep.md"})
      EXPECT_EQ(text.find(never), std::string::npos) << c.cmd << " names " << never << ": " << text;
  }
  // The folder link inside the vault is walked.
  for (const char* cmd : {"scan_notes", "read_notes", "scan_links"})
    EXPECT_NE(encoded_value(call(cmd, {{"vault", v}}))->find("inside/a.md"), std::string::npos) << cmd;
  // Tags counted once per inside note: notes/a.md and inside/a.md.
  EXPECT_NE(call("list_tags", {{"vault", v}})->dump().find("\"secretTag\""), std::string::npos);

  auto files = list_vault_files(vault.path());
  // Sorted first, so the comparison does not depend on the order of the walk.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"box/plain.md", "inside/a.md", "notes/a.md"}));

  ASSERT_TRUE(call("rename_tag", {{"vault", v}, {"from", "secretTag"}, {"to", "renamed"}}));
  // Compared whole, so any write through a link would show, not just a changed tag.
  EXPECT_EQ(read_file(outside / "secret.md"), "---\ntags: [secretTag]\n---\nOUTSIDE TEXT [[inner]]\n");
  EXPECT_EQ(read_file(outside / "folder/deep.md"), "---\ntags: [secretTag]\n---\nOUTSIDE DEEP TEXT\n");
  // The note is reached by two paths, yet must end up with the tag replaced once and everything
  // else kept.
  EXPECT_EQ(read_file(vault / "notes/a.md"), "---\ntags: [mine, renamed]\n---\ninside text [[b]]\n");
}

TEST_F(LinksOut, DuplicatingAFolderKeepsALinkOutAsALink) {
  Result copy = call("duplicate_folder", {{"vault", vault.path().string()}, {"path", (vault / "box").string()}});
  ASSERT_TRUE(copy) << copy.error();
  // The command answers with the path of the folder it made.
  const fs::path made = copy->get<std::string>();
  EXPECT_TRUE(fs::is_symlink(made / "out.md"));
  // The copied link points where the first one did; copying the outside note's content in its
  // place would bring it into the vault.
  EXPECT_EQ(fs::read_symlink(made / "out.md"), outside / "secret.md");
  EXPECT_EQ(read_file(made / "plain.md"), "box text\n");
  // The plain note must be a file of its own, not a link back to the first.
  EXPECT_FALSE(fs::is_symlink(made / "plain.md"));
}

}  // namespace
}  // namespace wexa
