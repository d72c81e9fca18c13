/*
 * Tests the status code in two layers: first the parser, the status words and the content rule on
 * hand-written input, then the whole git_status command on real repositories built by shell
 * commands. The second layer checks what only git can show, such as its counts against an
 * upstream, conflicts, submodules and refusals. Several tests compare the complete JSON text or
 * the complete list of paths, so a change in order or an extra key fails them as well.
 */
#include "git/status.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/git_repos.h"

namespace wexa {
namespace {

using testing::GitRepos;

// Ends every record with NUL, the last one too, as git does with -z. Splitting the text therefore
// leaves one empty piece at the end.
std::string nul_joined(std::initializer_list<std::string_view> records) {
  std::string out;
  for (auto r : records) {
    out += r;
    out += '\0';
  }
  return out;
}

TEST(PorcelainStatus, ReadsEveryRecordKind) {
  const auto text = nul_joined({
      "# branch.oid 0123",
      "# branch.head feature/x",
      "# branch.upstream origin/feature/x",
      "# branch.ab +2 -1",
      "1 .M N... 100644 100644 100644 aaaa bbbb src/content/my note.md",
      "2 R. N... 100644 100644 100644 aaaa bbbb R100 new name.md",
      "old name.md",
      "1 A. N... 000000 100644 100644 0000 bbbb added.md",
      "u UU N... 100644 100644 100644 100644 aaaa bbbb cccc both.md",
      "? notes/",
      "! ignored.tmp",
      "x",
  });
  // Twelve records give five changes: the three "# branch" lines other than the oid fill no
  // change, "old name.md" is taken up by the rename before it, and the oid, "! " and "x" records
  // are skipped.
  auto status = parse_porcelain_status(text, std::nullopt);
  EXPECT_EQ(status.branch, "feature/x");
  EXPECT_EQ(status.ahead, 2);
  EXPECT_EQ(status.behind, 1);
  // Stops the test here on a wrong count, since the loop below indexes five changes.
  ASSERT_EQ(status.changes.size(), 5u);
  const struct {
    const char* path;
    const char* status;
    std::optional<std::string> orig;
  } want[] = {
      {"src/content/my note.md", "modified", std::nullopt},
      {"new name.md", "renamed", "old name.md"},
      {"added.md", "added", std::nullopt},
      {"both.md", "modified", std::nullopt},
      {"notes/", "untracked", std::nullopt},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(status.changes[i].path, want[i].path);
    EXPECT_EQ(status.changes[i].status, want[i].status) << want[i].path;
    EXPECT_EQ(status.changes[i].orig_path, want[i].orig) << want[i].path;
    EXPECT_FALSE(status.changes[i].outside);
  }
}

TEST(PorcelainStatus, OddRecordsDegradeQuietly) {
  auto status = parse_porcelain_status(nul_joined({"# branch.ab +x -3", "1 .M", "2 R. N... 1 2 3 a b R90 last.md"}),
                                       std::nullopt);
  // "x" is no number, so ahead stays 0 while the -3 beside it is still read.
  EXPECT_EQ(status.ahead, 0);
  EXPECT_EQ(status.behind, 3);
  ASSERT_EQ(status.changes.size(), 2u);
  // "1 .M" has no field after its letters, so the change is listed with an empty path and not
  // dropped.
  EXPECT_EQ(status.changes[0].path, "");
  // The output ended right after the rename record: the empty last piece is its old path.
  EXPECT_EQ(status.changes[1].path, "last.md");
  // The same rename without a closing NUL has no record after it, so there is no old path at all,
  // and the JSON leaves out origPath.
  auto no_trailer = parse_porcelain_status("2 R. N... 1 2 3 a b R90 last.md", std::nullopt);
  ASSERT_EQ(no_trailer.changes.size(), 1u);
  EXPECT_EQ(no_trailer.changes[0].orig_path, std::nullopt);
  EXPECT_EQ(ordered_json(git_status_json(no_trailer))["changes"][0].dump(),
            R"({"path":"last.md","status":"renamed","outside":false})");
}

TEST(ChangeStatusWord, IndexLetterDecidesFirst) {
  // "AD" and "MD" show the order: A in the index decides at once, while M has no word of its own
  // and lets the D after it decide. The empty field is read as two dots.
  const struct {
    const char* xy;
    const char* word;
  } cases[] = {{"A.", "added"}, {"AD", "added"},   {".D", "deleted"}, {"R.", "renamed"}, {"C.", "renamed"},
               {".M", "modified"}, {"T.", "modified"}, {"UU", "modified"}, {"", "modified"}, {"MD", "deleted"}};
  for (const auto& c : cases) EXPECT_EQ(change_status_word(c.xy), c.word) << c.xy;
}

TEST(OutsideContent, FollowsTheContentAndMediaRules) {
  // Both lists have the form git_status builds: the content folder, then the public folder of the
  // site, once with the site at the repository's top and once in "site/".
  const ContentPrefixes top = std::vector<std::string>{"src/content/", "public/"};
  const ContentPrefixes sub = std::vector<std::string>{"site/src/content/", "site/public/"};
  // Some rows look alike but meet different rules. "src/content" is the folder itself without its
  // slash, ".png" is a name without an extension and so not media, and photo.JPG is media wherever
  // it lies. "src/content/a.md" is outside in the second list because prefixes count from the
  // repository's top.
  const struct {
    const ContentPrefixes* prefixes;
    const char* path;
    bool outside;
  } cases[] = {
      {&top, "src/content/blog/a.md", false},
      {&top, "src/pages/index.astro", true},
      {&top, "public/favicon.svg", false},
      {&top, "assets/photo.JPG", false},
      {&top, "notes/", true},
      {&top, ".obsidian/workspace.json", true},
      {&top, "src/content/.obsidian/app.json", true},
      {&top, "src/content/.OBSIDIAN/app.json", true},
      {&top, "SRC/Content/Post.md", false},
      {&top, "src/content", false},
      {&top, ".png", true},
      {&top, "assets/", true},
      {&sub, "site/src/content/a.md", false},
      {&sub, "site/src/pages/index.astro", true},
      {&sub, "site/public/robots.txt", false},
      {&sub, "src/content/a.md", true},
      {&sub, "site/assets/hero.webp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_outside_content(*c.prefixes, c.path), c.outside) << c.path;
  // No list at all switches the whole rule off, even for editor settings.
  EXPECT_FALSE(is_outside_content(std::nullopt, ".obsidian/app.json"));
  // One empty prefix is different from no list: every path is content, except that .obsidian is
  // tested first and stays outside.
  const ContentPrefixes everything = std::vector<std::string>{""};
  EXPECT_FALSE(is_outside_content(everything, "src/pages/index.astro"));
  EXPECT_TRUE(is_outside_content(everything, ".obsidian/app.json"));
}

// Pairs each path with its mark, so that one comparison covers the paths, their order and the
// marks.
std::vector<std::pair<std::string, bool>> outside_of(const GitStatus& status) {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& c : status.changes) out.emplace_back(c.path, c.outside);
  return out;
}

TEST(GitStatusCommand, ListsTheRepositoryChanges) {
  GitRepos repos;
  // Each kind of change is made once: a.md is edited in the work tree only, "b c.md" is removed
  // and r.md renamed in the index, new.md is staged, and the rest is untracked. The commit "two"
  // is not pushed, which gives the ahead count of 1.
  repos.sh(repos.a(),
           "printf 'x\\n' > 'b c.md' && printf 'r\\n' > r.md && git add . && git commit -qm two && "
           "git mv r.md moved.md && printf 'more\\n' >> a.md && git rm -q 'b c.md' && printf 'n\\n' > new.md && "
           "git add new.md && mkdir -p notes/deeper && printf 'n\\n' > notes/x.md && "
           "printf 'n\\n' > notes/deeper/y.md && "
           "printf 's\\n' > 'with space.md'");
  auto status = git_status(repos.a().string(), std::nullopt);
  ASSERT_TRUE(status) << status.error();
  // Comparing the text also fixes the order of the keys. The two files under notes each have a
  // row, one of them a folder deeper.
  EXPECT_EQ(ordered_json(git_status_json(*status)).dump(),
            R"({"branch":"main","ahead":1,"behind":0,"changes":[)"
            R"({"path":"a.md","status":"modified","outside":false},)"
            R"({"path":"b c.md","status":"deleted","outside":false},)"
            R"({"path":"moved.md","status":"renamed","origPath":"r.md","outside":false},)"
            R"({"path":"new.md","status":"added","outside":false},)"
            R"({"path":"notes/deeper/y.md","status":"untracked","outside":false},)"
            R"({"path":"notes/x.md","status":"untracked","outside":false},)"
            R"({"path":"with space.md","status":"untracked","outside":false}]})");
}

TEST(GitStatusCommand, CountsAgainstTheUpstreamAndShowsConflicts) {
  GitRepos repos;
  // The new branch has no upstream, so git prints no counts and both stay 0 despite the extra
  // commit.
  repos.sh(repos.a(), "git checkout -qb solo && git commit -q --allow-empty -m x");
  auto solo = git_status(repos.a().string(), std::nullopt);
  ASSERT_TRUE(solo) << solo.error();
  EXPECT_EQ(solo->branch, "solo");
  EXPECT_EQ(solo->ahead, 0);
  EXPECT_EQ(solo->behind, 0);

  repos.sh(repos.b(), "printf 'b\\n' >> a.md && git commit -qam b && git push -q 2>/dev/null");
  // Three commits here (l1, l2 and a) against the one pushed from the other repository give ahead
  // 3 and behind 1 once it is fetched.
  repos.sh(repos.a(), "git checkout -q main && git commit -q --allow-empty -m l1 && git commit -q --allow-empty -m l2 "
                      "&& printf 'a\\n' >> a.md && git commit -qam a && git fetch -q");
  auto counted = git_status(repos.a().string(), std::nullopt);
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->ahead, 3);
  EXPECT_EQ(counted->behind, 1);

  // Both sides added a different line at the end of a.md, so the merge stops with a conflict and
  // git exits non-zero.
  repos.sh_any(repos.a(), "git merge -q origin/main 2>/dev/null");
  auto conflicted = git_status(repos.a().string(), std::nullopt);
  ASSERT_TRUE(conflicted);
  // The conflict is one record of its own kind, so the file is listed once.
  ASSERT_EQ(conflicted->changes.size(), 1u);
  EXPECT_EQ(conflicted->changes[0].path, "a.md");
  EXPECT_EQ(conflicted->changes[0].status, "modified");
  // The merge under way is named, so the publish dialog can say why it does not publish.
  EXPECT_EQ(conflicted->operation, "a merge");
  EXPECT_TRUE(ordered_json(git_status_json(*conflicted)).dump().ends_with(R"(,"operation":"a merge"})"));
  // This status was taken before the merge began, so it names no operation.
  EXPECT_EQ(counted->operation, std::nullopt);
}

TEST(GitStatusCommand, MarksOutsidePathsWithTheSiteAtTheTopOrInAFolder) {
  GitRepos repos;
  const auto a = repos.a();
  repos.sh(a, "mkdir -p src/content/blog src/pages public assets site/src/content site/src/pages notes && "
              "for f in src/content/blog/a.md src/pages/index.astro public/favicon.svg assets/photo.JPG "
              "site/src/content/b.md site/src/pages/p.astro notes/n.md; do printf 'x\\n' > $f; done");
  // New files are listed one by one, untracked or staged, so each meets the content rule.
  for (const char* staged : {"true", "git add -A"}) {
    // "true" does nothing, so the first pass sees untracked files and the second the same files
    // staged. The two kinds of record must get the same marks.
    repos.sh(a, staged);
    auto top = git_status(a.string(), (a / "src" / "content").string());
    ASSERT_TRUE(top) << top.error();
    // The prefixes are "src/content/" and "public/" here, so site/src/content/b.md is outside
    // although its path holds the same folder names further down.
    EXPECT_EQ(outside_of(*top), (std::vector<std::pair<std::string, bool>>{{"assets/photo.JPG", false},
                                                                          {"notes/n.md", true},
                                                                          {"public/favicon.svg", false},
                                                                          {"site/src/content/b.md", true},
                                                                          {"site/src/pages/p.astro", true},
                                                                          {"src/content/blog/a.md", false},
                                                                          {"src/pages/index.astro", true}}));
  }
  // A robots.txt is not media, so only a prefix can make it content. That tells the two public
  // folders apart, which favicon.svg cannot do as it passes anywhere.
  repos.sh(a, "printf 'x\\n' > public/robots.txt && mkdir -p site/public && printf 'x\\n' > site/public/robots.txt && git add -A");
  // The root is now a folder inside the repository, yet the whole repository is listed, with paths
  // from its top. The marks turn round: "site/src/content/" and "site/public/" are content, while
  // the folders of the same names at the top are not.
  auto sub = git_status((a / "site").string(), (a / "site" / "src" / "content").string());
  ASSERT_TRUE(sub) << sub.error();
  EXPECT_EQ(outside_of(*sub), (std::vector<std::pair<std::string, bool>>{{"assets/photo.JPG", false},
                                                                        {"notes/n.md", true},
                                                                        {"public/favicon.svg", false},
                                                                        {"public/robots.txt", true},
                                                                        {"site/public/robots.txt", false},
                                                                        {"site/src/content/b.md", false},
                                                                        {"site/src/pages/p.astro", true},
                                                                        {"src/content/blog/a.md", true},
                                                                        {"src/pages/index.astro", true}}));
  // A content folder outside the repository, or missing, turns the filter off.
  repos.tmp().mkdir("elsewhere");
  // The first folder exists but lies in no work tree, the second does not exist. Both leave the
  // list of prefixes unset, so files marked before, such as notes/n.md, are no longer marked.
  for (const auto& content : {repos.tmp() / "elsewhere", repos.tmp() / "missing"}) {
    auto unfiltered = git_status(a.string(), content.string());
    ASSERT_TRUE(unfiltered);
    for (const auto& c : unfiltered->changes) EXPECT_FALSE(c.outside) << c.path;
  }
}

// A theme kept as a submodule: changes inside it cannot be committed here; a new commit it is at
// can.
TEST(GitStatusCommand, MarksASubmoduleWhoseOwnFilesChanged) {
  GitRepos repos;
  const auto a = repos.a();
  // By default git refuses the file protocol when it clones a submodule; the -c setting allows it
  // for this command alone.
  repos.sh(a, "git -c protocol.file.allow=always submodule add -q '" + repos.remote_url() +
                  "' src/theme 2>/dev/null && git commit -qm theme");
  // The cases build on each other in one submodule and must stay in this order: a tracked file is
  // edited, then restored with an untracked file beside it, then that file is committed. Only the
  // last moves the submodule to another commit, which the outer repository can record.
  const struct {
    const char* change;  // run in the submodule
    bool inside;
  } cases[] = {
      {"printf 'edit\\n' >> a.md", true},
      {"git checkout -q a.md && printf 'new\\n' > new.md", true},
      {"git add new.md && git commit -qm inside", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    repos.sh(a / "src/theme", c.change);
    auto status = git_status(a.string(), std::nullopt);
    ASSERT_TRUE(status) << status.error();
    // The submodule stays a single row under its own path, even when the new file is inside it.
    ASSERT_EQ(status->changes.size(), 1u);
    EXPECT_EQ(status->changes[0].path, "src/theme");
    EXPECT_EQ(status->changes[0].status, "modified");
    EXPECT_EQ(status->changes[0].inside_submodule, c.inside);
    // The key is left out when the flag is false, so its presence alone is tested.
    EXPECT_EQ(ordered_json(git_status_json(*status))["changes"][0].contains("insideSubmodule"), c.inside);
  }
}

TEST(GitStatusCommand, ReportsRepositoryProblems) {
  GitRepos repos;
  repos.tmp().mkdir("plain");
  EXPECT_EQ(git_status((repos.tmp() / "plain").string(), std::nullopt).error(), "not a git repository");
  // The root is refused before any git is started, and the sentence comes back as it is.
  EXPECT_EQ(git_status("/", std::nullopt).error(), "That location is outside the open project.");
  // Only root may give files to another user, so the ownership case is left out for everyone else.
  if (::geteuid() == 0) {
    repos.sh(repos.tmp().path(), "cp -r A C && chown -R nobody C");
    // Git will not work in a repository owned by another user. That message is not the "not a git
    // repository" case, so it comes back behind the general "git status failed: " with git's own
    // text.
    auto dubious = git_status((repos.tmp() / "C").string(), std::nullopt);
    ASSERT_FALSE(dubious);
    EXPECT_TRUE(dubious.error().starts_with("git status failed: fatal: detected dubious ownership")) << dubious.error();
    repos.sh(repos.tmp().path(), "chown -R root C");
  }
}

}  // namespace
}  // namespace wexa
