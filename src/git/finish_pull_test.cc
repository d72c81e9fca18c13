/*
 * Drives git_conflicts_finish against real git repositories in temporary folders. Most of the
 * tests have clone B publish one version while clone A holds another, start the guided pull in A,
 * and then finish it with a list of choices. They judge the result from the answer's kind, message
 * and log, and from what git and the disk show afterwards: commits, index, stash list, pull marker
 * and file bytes. Refusals and failures matter as much as successes, because the pull must still
 * be waiting after them so that the same conflict can be finished by a later call.
 */
#include "git/finish_pull.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <future>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "git/guided_pull.h"
#include "git/repo_state.h"
#include "git/runner.h"
#include "git/sync.h"
#include "tests/support/pull_conflicts.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::commit_files;
using testing::GitRepos;
using testing::read_file;
using testing::rev;
using testing::write_files;

// The length of 10 is needed because the literal holds a NUL: built from the bare pointer, the
// string would stop there and lose its last byte. Only that last byte differs between the three
// versions, and the NUL makes git treat them as binary, so it cannot merge them by lines.
const std::string kPngBase = std::string("\x89PNG\r\n\x1a\n\0\x01", 10);
const std::string kPngMine = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
const std::string kPngTheirs = std::string("\x89PNG\r\n\x1a\n\0\xfe", 10);

Resolution text(std::string path, std::string content) { return {std::move(path), std::move(content), std::nullopt}; }
// Neither content nor side is set, which asks for the file to be deleted; an empty content string
// would instead keep it as an empty file.
Resolution removal(std::string path) { return {std::move(path), std::nullopt, std::nullopt}; }
Resolution side(std::string path, std::string which) { return {std::move(path), std::nullopt, std::move(which)}; }

// `base` is shared; B publishes `theirs`, A commits `mine`, leaves `dirty` uncommitted and
// starts the guided pull in `root`, which waits as a merge.
void waiting_merge(const GitRepos& repos, const testing::FileMap& base, const testing::FileMap& mine,
                   const testing::FileMap& theirs, const std::filesystem::path& root,
                   const testing::FileMap& dirty = {}) {
  commit_files(repos, repos.a(), base, true);
  // B has to own the shared base before it commits, so that its push is a plain fast-forward and
  // both clones diverge from the same commit.
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), theirs, true);
  commit_files(repos, repos.a(), mine, false);
  write_files(repos, repos.a(), dirty);
  // The start merges the remote-tracking branch as it stands and does not fetch, so without this
  // line A would not see B's commit and nothing would conflict.
  repos.sh(repos.a(), "git fetch -q");
  auto started = git_conflicts_start(root.string());
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(started->kind, "merge") << started->log;
}

// Permission bits in octal, with the file type masked off: 0100755 gives "755". A link is not
// followed, and a missing file gives "0" because the struct starts zeroed.
std::string mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return fmt::format("{:o}", st.st_mode & 0777);
}

// A marker counts on any line, not just the first, and the trailing space is what decides:
// "<<<<<<< " with an empty label and no line end counts, "<<<<<<<" without the space does not. A
// leading space also makes the line ordinary text.
TEST(ConflictMarkers, OnlyOpeningAndClosingLinesWithALabelCount) {
  struct Case {
    std::string_view content;
    bool markers;
  } cases[] = {
      {"<<<<<<< mine\n", true},  {"x\r\n>>>>>>> theirs\r\n", true}, {"<<<<<<< ", true},
      {"=======\n", false},      {"|||||||\n", false},                 {"<<<<<<<\n", false},
      {" <<<<<<< mine\n", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_conflict_markers(c.content), c.markers) << c.content;
}

// All the rows run against one waiting merge, so each refusal must leave it exactly as found for
// the next row to mean anything. Root is the site folder while the paths are relative to the
// repository. Paths are matched exactly: "SITE/B.md" and "site\b.md" do not count as a choice for
// site/b.md.
TEST(GitConflictsFinish, RefusalsWriteNothing) {
  GitRepos repos;
  const auto a = repos.a();
  waiting_merge(repos, {{"site/a.md", "l1\nl2\n"}, {"site/b.md", "l1\nl2\n"}},
                {{"site/a.md", "l1\nmine\n"}, {"site/b.md", "l1\nmine\n"}},
                {{"site/a.md", "l1\ntheirs\n"}, {"site/b.md", "l1\ntheirs\n"}}, a / "site");
  // Untracked links out of the repository, to a file and to a folder.
  testing::TempDir outside;
  outside.write("x.md", "outside\n");
  std::filesystem::create_symlink(outside / "x.md", a / "site/lnk.md");
  std::filesystem::create_directory_symlink(outside.path(), a / "site/out");
  // The index listing is added because it shows blob ids and conflict stages, so a path that was
  // staged and thereby lost its unmerged entries would be noticed even if its file looked the
  // same.
  const auto before = testing::repo_snapshot(repos, a) + repos.sh(a, "git ls-files -s");
  const auto root = (a / "site").string();
  struct Case {
    std::vector<Resolution> resolutions;
    std::string error;
  } cases[] = {
      {{}, "site/a.md and site/b.md still need a choice."},
      {{text("site/a.md", "x\n")}, "site/b.md still needs a choice."},
      {{text("site/a.md", "x\n"), text("SITE/B.md", "x\n"), text("site\\b.md", "x\n")},
       "site/b.md still needs a choice."},
      {{text("site/a.md", "fine\n"), text("site/b.md", "x\n<<<<<<< mine\n")}, "site/b.md still has conflict markers in it."},
      // Paths that no conflict can have are refused, not listed as changed.
      {{text("site/a.md", "x\n"), text("site/b.md", "x\n"), text("../outside.md", "x\n")},
       "../outside.md is not a file of the repository. Nothing was changed."},
      {{text("site/a.md", "x\n"), text("site/b.md", "x\n"), text("/tmp/outside.md", "x\n")},
       "/tmp/outside.md is not a file of the repository. Nothing was changed."},
      {{text("site/a.md", "x\n"), text("site/b.md", "x\n"), removal(".git/config")},
       ".git/config is not a file of the repository. Nothing was changed."},
      {{text("site/a.md", "x\n"), text("site/b.md", "x\n"), side("site/../../x.md", "mine")},
       "site/../../x.md is not a file of the repository. Nothing was changed."},
      {{text("site/a.md", "x\n"), text("site/b.md", "x\n"), text("site/lnk.md", "x\n")},
       "site/lnk.md is not a file of the repository. Nothing was changed."},
      {{text("site/a.md", "x\n"), text("site/b.md", "x\n"), removal("site/out/x.md")},
       "site/out/x.md is not a file of the repository. Nothing was changed."},
  };
  for (const auto& c : cases) {
    auto answer = git_conflicts_finish(root, c.resolutions);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(testing::repo_snapshot(repos, a) + repos.sh(a, "git ls-files -s"), before) << c.error;
  }
  // The snapshot covers only the repository, so the target of the link is checked on its own.
  EXPECT_EQ(read_file(outside / "x.md"), "outside\n");
}

// The resolution's folder keeps trading places with an untracked link to an outside folder
// holding a file of the same name: each finish writes the resolution inside or refuses, and
// the outside file is never written.
TEST(GitConflictsFinish, AFolderSwappedForALinkOutDuringTheFinishNeverWritesOutside) {
  GitRepos repos;
  const auto a = repos.a();
  testing::TempDir outside;
  int round = 0;
  // The round number makes the three texts new each time; repeating the same text could leave a
  // commit with nothing to record. Every later round commits its base on top of the previous
  // merge.
  auto new_conflict = [&] {
    const std::string r = std::to_string(++round);
    waiting_merge(repos, {{"sub/n.md", "l1\nbase " + r + "\n"}}, {{"sub/n.md", "l1\nmine " + r + "\n"}},
                  {{"sub/n.md", "l1\ntheirs " + r + "\n"}}, a);
  };
  new_conflict();
  // Ignoring l keeps the link, and the real folder while it sits under that name, out of git's
  // untracked files.
  repos.sh(a, "mkdir -p .git/info && echo l >> .git/info/exclude");
  std::filesystem::create_directory_symlink(outside.path(), a / "l");
  // The renames go through this open folder, so they need no lookup of the path to the repository.
  const int top = ::open(a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  int written_outside = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    outside.write("n.md", "outside\n");
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps both names in one step, so sub always exists, either as the real
    // folder or as the link. The finish can therefore meet the link between any two of its steps.
    std::thread swapper([&] {
      while (!stop) ::renameat2(top, "sub", top, "l", RENAME_EXCHANGE);
    });
    auto done = git_conflicts_finish(a.string(), {text("sub/n.md", "resolved " + std::to_string(attempt) + "\n")});
    stop = true;
    swapper.join();
    // An odd number of swaps leaves the link under the name sub. Once the thread has been joined,
    // one more swap restores the real folder for the next attempt.
    if (std::filesystem::is_symlink(a / "sub")) ::renameat2(top, "sub", top, "l", RENAME_EXCHANGE);
    if (read_file(outside / "n.md") != "outside\n") ++written_outside;
    if (!done) {
      // Which of these errors appears depends on the moment the swap hits: while confining the
      // path, or while git itself is running. Any other text counts as a failure.
      EXPECT_TRUE(done.error() == "path escapes vault" || done.error().starts_with("Git could not") ||
                  done.error() == "That location is outside the open project.")
          << done.error();
    }
    // A refused finish leaves its conflict in place and the next attempt reuses it; only a
    // completed one needs a fresh conflict.
    if (!pull_waiting(a)) new_conflict();
  }
  ::close(top);
  EXPECT_EQ(written_outside, 0);
}

TEST(GitConflictsFinish, AMergeIsCommittedAndTheWorkPutBack) {
  GitRepos repos;
  const auto a = repos.a();
  // Published first so that B can delete or change these files and both sides share the old
  // version. The name ab.md is chosen because the pattern a*.md would match it.
  commit_files(repos, a, {{"site/n/ab.md", "ab\n"}, {"gone.md", "g\n"}, {"keep.md", "k\n"}}, true);
  // Conflicts: a file named like a pattern, a file deleted by B, an image.
  waiting_merge(repos, {{"site/n/a*.md", "l1\nl2\n"}},
                {{"site/n/a*.md", "l1\nmine\n"}, {"gone.md", "mine\n"}, {"keep.md", "mine\n"}},
                {{"site/n/a*.md", "l1\ntheirs\n"}, {"gone.md", std::string(testing::kGone)}, {"keep.md", "theirs\n"}},
                a / "site");
  // The user edits a neighbour by hand and already deleted the file B deleted.
  write_files(repos, a, {{"site/n/ab.md", "edited by hand\n"}, {"gone.md", std::string(testing::kGone)}});

  // The list mixes cases on purpose. site/n/a*.md appears twice and the last choice, an empty
  // file, wins. not/unmerged.md has no conflict, so it is neither written nor refused. The lines
  // in keep.md look like markers but carry no label, so they pass.
  auto done = git_conflicts_finish((a / "site").string(),
                                   {text("site/n/a*.md", "first\n"), text("not/unmerged.md", "x\n"),
                                    text("site/n/a*.md", ""), removal("gone.md"), text("keep.md", "=======\n<<<<<<<\n")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->kind, "none");
  EXPECT_EQ(done->message, "Merged. Publish sends the merge to the remote.");
  // The answer repeats the choices in the order given, including the duplicate and the path that
  // had no conflict.
  EXPECT_EQ(done->changed,
            (std::vector<std::string>{"site/n/a*.md", "not/unmerged.md", "site/n/a*.md", "gone.md", "keep.md"}));
  EXPECT_NE(done->log.find("$ git commit --no-edit -q\n"), std::string::npos) << done->log;
  // The line holds the commit and its parents, so three words mean a commit with two parents,
  // which is a true merge.
  EXPECT_EQ(repos.sh(a, "git rev-list --parents -n1 HEAD | wc -w | tr -d ' '"), "3\n");
  EXPECT_EQ(repos.sh(a, "git show 'HEAD:site/n/a*.md'"), "");
  EXPECT_EQ(read_file(a / "site/n/a*.md"), "");
  EXPECT_FALSE(std::filesystem::exists(a / "gone.md"));
  EXPECT_FALSE(std::filesystem::exists(a / "not"));
  EXPECT_EQ(repos.sh(a, "git show HEAD:keep.md"), "=======\n<<<<<<<\n");
  // The literal path staged only itself.
  EXPECT_EQ(repos.sh(a, "git status --porcelain"), " M site/n/ab.md\n");
  EXPECT_FALSE(read_pull_marker(a));
  EXPECT_FALSE(pull_waiting(a));

  // Nothing waits any more.
  auto again = git_conflicts_finish(a.string(), {text("keep.md", "x\n")});
  ASSERT_TRUE(again);
  EXPECT_EQ(conflict_state_json(*again).dump(), R"({"kind":"none","files":[],"message":"","changed":[],"log":"","renamed":[]})");
}

// Beside the file chosen in the editor, git merged a note on its own, each side's author added
// lines apart: the merge names it, since its front matter now holds the key twice.
TEST(GitConflictsFinish, NamesTheNotesGitMergedWhoseFrontMatterNoLongerReads) {
  GitRepos repos;
  const auto a = repos.a();
  // A puts its line after the title and B before the closing dashes. The three unchanged lines
  // between them keep the two edits apart, so git takes both instead of reporting a conflict.
  const auto post = [](const std::string& after_title, const std::string& at_end) {
    return "---\ntitle: T\n" + after_title + "description: D\ndate: 2024-01-01\ndraft: false\n" + at_end + "---\nbody\n";
  };
  waiting_merge(repos, {{"a.md", "l1\nl2\n"}, {"post.md", post("", "")}, {"fine.md", post("", "")}},
                {{"a.md", "l1\nmine\n"}, {"post.md", post("author: A\n", "")}, {"fine.md", post("tags: [x]\n", "")}},
                {{"a.md", "l1\ntheirs\n"}, {"post.md", post("", "author: B\n")}, {"fine.md", post("", "author: B\n")}}, a);
  auto done = git_conflicts_finish(a.string(), {text("a.md", "l1\nboth\n")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->message, "Merged. Publish sends the merge to the remote.");
  EXPECT_EQ(done->changed, std::vector<std::string>{"a.md"});
  EXPECT_EQ(conflict_state_json(*done)["unreadable"].dump(), R"(["post.md"])");
}

TEST(GitConflictsFinish, StashedWorkThatClashesWithTheMergeWaitsAgain) {
  GitRepos repos;
  const auto a = repos.a();
  waiting_merge(repos, {{"a.md", "l1\nl2\n"}, {"b.md", "l1\nl2\n"}}, {{"a.md", "l1\nmine\n"}},
                {{"a.md", "l1\ntheirs\n"}, {"b.md", "l1\nremote\n"}}, a, {{"b.md", "l1\nsaved\n"}});
  auto done = git_conflicts_finish(a.string(), {text("a.md", "l1\nboth\n")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->kind, "stash");
  EXPECT_EQ(done->changed, std::vector<std::string>{"a.md"});
  EXPECT_EQ(done->message, "Your unsaved changes to b.md overlap with the pulled ones. Choose which to keep; "
                           "whatever you choose stays uncommitted, ready for Publish.");
  ASSERT_EQ(done->files.size(), 1u);
  // In a stash conflict, mine is the uncommitted work that was set aside, not the last commit.
  EXPECT_EQ(done->files[0].mine, "l1\nsaved\n");
  EXPECT_TRUE(read_pull_marker(a));

  auto settled = git_conflicts_finish(a.string(), {text("b.md", "l1\nsaved and remote\n")});
  ASSERT_TRUE(settled) << settled.error();
  EXPECT_EQ(settled->message, "Done. Your choices are saved and not yet published.");
  // The space before M means the change is in the work tree and not staged, as the answer's
  // message promises.
  EXPECT_EQ(repos.sh(a, "git status --porcelain"), " M b.md\n");
  EXPECT_EQ(repos.sh(a, "git stash list"), "");
  EXPECT_FALSE(read_pull_marker(a));
}

// A made the image executable and B did not touch the mode. Merging the modes would give 755, so
// the expected 644 for theirs shows that the mode is taken from the chosen side along with the
// bytes.
TEST(GitConflictsFinish, ASideTakesThatVersionsBytesAndMode) {
  struct Case {
    const char* name;
    Resolution choice;
    std::optional<std::string> bytes;  // none: the file is removed
    const char* mode;
  } cases[] = {
      {"mine", side("img.png", "mine"), kPngMine, "755"},
      {"theirs", side("img.png", "theirs"), kPngTheirs, "644"},
      {"side wins over content", {"img.png", "text", "theirs"}, kPngTheirs, "644"},
      {"null content", removal("img.png"), std::nullopt, ""},
  };
  GitRepos fetched;
  commit_files(fetched, fetched.a(), {{"img.png", kPngBase}}, true);
  fetched.sh(fetched.b(), "git pull -q 2>/dev/null");
  commit_files(fetched, fetched.b(), {{"img.png", kPngTheirs}}, true);
  write_files(fetched, fetched.a(), {{"img.png", kPngMine}});
  fetched.sh(fetched.a(), "chmod 755 img.png && git commit -qam mine && git fetch -q");
  for (const auto& c : cases) {
    // A finish commits the merge and uses up the conflict, so each row works on its own copy of
    // the fetched state.
    GitRepos repos(fetched);
    const auto a = repos.a();
    ASSERT_EQ(git_conflicts_start(a.string())->kind, "merge") << c.name;
    auto done = git_conflicts_finish(a.string(), {c.choice});
    ASSERT_TRUE(done) << c.name << ": " << done.error();
    EXPECT_EQ(done->message, "Merged. Publish sends the merge to the remote.");
    if (c.bytes) {
      EXPECT_EQ(read_file(a / "img.png"), *c.bytes) << c.name;
      // The committed blob is compared as well as the file, since the right bytes in the work tree
      // alone would not prove they were staged.
      EXPECT_EQ(repos.sh(a, "git show HEAD:img.png"), *c.bytes) << c.name;
      EXPECT_EQ(mode_of(a / "img.png"), c.mode) << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(a / "img.png")) << c.name;
    }
  }
}

// B deleted the image and A changed it, so the theirs side has no version to check out. Choosing
// it must count as a deletion and not fail. The a.md left in the tree comes from the fixture.
TEST(GitConflictsFinish, ASideThatDeletedTheFileRemovesIt) {
  GitRepos repos;
  const auto a = repos.a();
  commit_files(repos, a, {{"img.png", kPngBase}}, true);
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{"img.png", std::string(testing::kGone)}}, true);
  commit_files(repos, a, {{"img.png", kPngMine}}, false);
  repos.sh(a, "git fetch -q");
  ASSERT_EQ(git_conflicts_start(a.string())->kind, "merge");
  auto done = git_conflicts_finish(a.string(), {side("img.png", "theirs")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_FALSE(std::filesystem::exists(a / "img.png"));
  EXPECT_EQ(repos.sh(a, "git ls-tree --name-only HEAD"), "a.md\n");
}

// A has no commit of its own, so the pull fast-forwards and only the stash conflicts. Git then
// puts the pulled version in stage 2 and the stashed one in stage 3, the reverse of a merge, yet
// mine must still give the user's bytes.
TEST(GitConflictsFinish, KindStashMineIsTheSavedWork) {
  GitRepos repos;
  const auto a = repos.a();
  commit_files(repos, a, {{"img.png", kPngBase}}, true);
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{"img.png", kPngTheirs}}, true);
  repos.sh(a, "git fetch -q");
  write_files(repos, a, {{"img.png", kPngMine}});
  auto started = git_conflicts_start(a.string());
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(started->kind, "stash");
  auto done = git_conflicts_finish(a.string(), {side("img.png", "mine")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->message, "Done. Your choices are saved and not yet published.");
  EXPECT_EQ(read_file(a / "img.png"), kPngMine);
  EXPECT_EQ(repos.sh(a, "git status --porcelain"), " M img.png\n");
  EXPECT_EQ(repos.sh(a, "git stash list"), "");
}

// Even though no difference is left in the work tree, the finish has to succeed, drop the stash
// entry and remove the marker; otherwise the discarded work would keep the pull waiting.
TEST(GitConflictsFinish, KindStashWithThePulledVersionOfEveryFileDropsTheSetAsideWork) {
  GitRepos repos;
  const auto a = repos.a();
  commit_files(repos, a, {{"a.md", "l1\nl2\nl3\n"}}, true);
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{"a.md", "l1\ntheirs\nl3\n"}}, true);
  repos.sh(a, "git fetch -q");
  write_files(repos, a, {{"a.md", "l1\nmine\nl3\n"}});
  auto started = git_conflicts_start(a.string());
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(started->kind, "stash");
  // The work tree now equals HEAD: the user chose to drop their change.
  auto done = git_conflicts_finish(a.string(), {side("a.md", "theirs")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->message, "Done. Your choices are saved and not yet published.");
  EXPECT_EQ(read_file(a / "a.md"), "l1\ntheirs\nl3\n");
  EXPECT_EQ(repos.sh(a, "git status --porcelain"), "");
  EXPECT_EQ(repos.sh(a, "git stash list"), "");
  EXPECT_FALSE(read_pull_marker(a));
}

// The choice is already written and staged when the commit is refused. The marker and the merge
// both have to survive, so that the finish can be tried again or the pull cancelled.
TEST(GitConflictsFinish, AFailingCommitLeavesTheMergeWaiting) {
  GitRepos repos;
  const auto a = repos.a();
  waiting_merge(repos, {{"a.md", "l1\nl2\n"}}, {{"a.md", "l1\nmine\n"}}, {{"a.md", "l1\ntheirs\n"}}, a);
  repos.install_shim("commit");
  auto done = git_conflicts_finish(a.string(), {text("a.md", "l1\nboth\n")});
  ASSERT_FALSE(done);
  // The error begins with a plain sentence, followed by the log of the commands that ran, so the
  // add comes before the refused commit.
  const std::string lead = "Git could not make the merge commit.\n\n$ git --literal-pathspecs add";
  EXPECT_EQ(done.error().substr(0, lead.size()), lead);
  EXPECT_NE(done.error().find("$ git commit --no-edit -q\nshim: refused\n"), std::string::npos) << done.error();
  EXPECT_TRUE(read_pull_marker(a));
  EXPECT_TRUE(merge_in_progress(a));
}

TEST(GitConflictsFinish, WritesStayInTheWorkTree) {
  GitRepos repos;
  const auto a = repos.a();
  waiting_merge(repos, {{"n/a.md", "l1\nl2\n"}}, {{"n/a.md", "l1\nmine\n"}}, {{"n/a.md", "l1\ntheirs\n"}}, a);
  auto outside = repos.tmp().mkdir("outside");
  // The conflicted file's folder becomes a link, so the path n/a.md now leads out of the
  // repository although its text looks harmless.
  repos.sh(a, "rm -r n && ln -s " + outside.string() + " n");
  auto done = git_conflicts_finish(a.string(), {text("n/a.md", "x\n")});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "path escapes vault");
  EXPECT_FALSE(std::filesystem::exists(outside / "a.md"));

  // A missing folder is made again.
  repos.sh(a, "rm n");
  auto made = git_conflicts_finish(a.string(), {text("n/a.md", "both\n")});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(read_file(a / "n/a.md"), "both\n");
}

TEST(GitConflictsFinish, ASiteThatIsTheWholeProjectWritesOnlyInsideIt) {
  GitRepos repos;
  const auto a = repos.a();
  waiting_merge(repos, {{"site/a.md", "l1\nl2\n"}, {"top.md", "l1\nl2\n"}},
                {{"site/a.md", "l1\nmine\n"}, {"top.md", "l1\nmine\n"}},
                {{"site/a.md", "l1\ntheirs\n"}, {"top.md", "l1\ntheirs\n"}}, a / "site");
  // Narrows the open project to the site folder, although the repository reaches one level above
  // it.
  set_open_project(a / "site", std::nullopt);
  const auto root = (a / "site").string();
  auto outside = git_conflicts_finish(root, {text("site/a.md", "both\n"), text("top.md", "both\n")});
  EXPECT_EQ(outside.error(), "path escapes vault");
  // site/a.md comes first in the list and would be allowed, so its unchanged text shows that the
  // paths are checked before the first write.
  EXPECT_NE(read_file(a / "site/a.md"), "both\n");
  // A side is git's own checkout, which may touch the whole work tree.
  auto done = git_conflicts_finish(root, {text("site/a.md", "both\n"), side("top.md", "theirs")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(a / "site/a.md"), "both\n");
  EXPECT_EQ(read_file(a / "top.md"), "l1\ntheirs\n");
  // The open project is shared by the whole process, so it is set back to the temporary folder
  // before the next test.
  set_open_project(repos.tmp().path(), std::nullopt);
}

TEST(GitConflictsFinish, AnswersAtOnceWhileAnotherCommandHoldsTheLock) {
  GitRepos repos;
  const auto a = repos.a();
  waiting_merge(repos, {{"a.md", "l1\nl2\n"}}, {{"a.md", "l1\nmine\n"}}, {{"a.md", "l1\ntheirs\n"}}, a);
  const auto mine = read_file(a / "a.md");
  {
    // This thread holds the lock itself, so a finish that waited for it would never return. Each
    // command must answer at once with its own last sentence about what did not happen.
    std::unique_lock held(git_lock());
    auto finish = git_conflicts_finish(a.string(), {text("a.md", "both\n")});
    EXPECT_EQ(finish.error(),
              "Wexa is still running git for another publish, pull or theme update, so this one did not start. Try "
              "again when that one has finished. Nothing changed.");
    auto sync = git_sync(a.string(), "publish", std::nullopt);
    EXPECT_TRUE(sync.error().ends_with("Try again when that one has finished. Nothing was committed.")) << sync.error();
    // Reading does not take the lock.
    EXPECT_EQ(git_conflicts(a.string())->kind, "merge");
    EXPECT_TRUE(merge_in_progress(a));
    EXPECT_EQ(read_file(a / "a.md"), mine);
  }
  // The lock was released at the end of the block, and the refused attempt left the conflict
  // usable.
  auto finished = git_conflicts_finish(a.string(), {text("a.md", "both\n")});
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_FALSE(pull_waiting(a));
}

}  // namespace
}  // namespace wexa
