/*
 * Checks the pull record and the repository probes, partly on plain text and partly in real
 * repositories made by GitRepos. The record tests cover which texts are accepted, the exact bytes
 * written and the way back to an equal Marker. The probe tests build a state with git commands or
 * by placing files in the .git folder, then compare the answers. Several go on from the state that
 * the step before left behind, so the order of their lines matters.
 */
#include "git/repo_state.h"

#include <gtest/gtest.h>

#include "tests/support/git_repos.h"

namespace wexa {
namespace {

using testing::GitRepos;

// These have the form of object ids but need not name an object: the parser looks at length and
// digits and does not ask git.
const std::string kO(40, 'a');
const std::string kS(40, 'b');

TEST(PullMarker, ReaderAcceptsOnlyWholeRecords) {
  const std::string o = "\"" + kO + "\"";
  const std::string s = "\"" + kS + "\"";
  const std::string sha256(64, 'c');
  // The accepted texts come first, the refused ones after them. In the third, "orig" appears again
  // inside "extra", which is allowed because only the outermost members may not repeat. Among the
  // refused, "orig" given twice fails even though both values are the same.
  const struct {
    std::string text;
    std::optional<Marker> want;
  } cases[] = {
      {"{\"orig\":" + o + ",\"stash\":" + s + ",\"upstream\":\"origin/main\"}", Marker{kO, kS, "origin/main"}},
      {" {\"upstream\":\"origin/main\",\"orig\":" + o + ",\"stash\":" + s + "}\n", Marker{kO, kS, "origin/main"}},
      {"{\"orig\":" + o + ",\"upstream\":\"u\",\"extra\":[1,{\"orig\":2}]}", Marker{kO, std::nullopt, "u"}},
      {"{\"orig\":" + o + ",\"stash\":null,\"upstream\":\"u\"}", Marker{kO, std::nullopt, "u"}},
      {"{\"orig\":\"" + sha256 + "\",\"upstream\":\"u\"}", Marker{sha256, std::nullopt, "u"}},
      {"[" + o + ",null,\"origin/main\"]", Marker{kO, std::nullopt, "origin/main"}},
      {"[" + o + "," + s + ",\"u\"]", Marker{kO, kS, "u"}},
      {"{\"stash\":null,\"upstream\":\"u\"}", std::nullopt},
      {"{\"orig\":" + o + "}", std::nullopt},
      {"{\"orig\":" + o + ",\"orig\":" + o + ",\"upstream\":\"u\"}", std::nullopt},
      {"[" + o + ",\"u\"]", std::nullopt},
      {"[" + o + ",null,\"u\",1]", std::nullopt},
      {"{\"orig\":" + o + ",\"upstream\":\"u\"} {}", std::nullopt},
      {"{", std::nullopt},
      {"", std::nullopt},
      {"{\"orig\":\"HEAD~1\",\"upstream\":\"u\"}", std::nullopt},
      {"{\"orig\":\"--hard\",\"upstream\":\"u\"}", std::nullopt},
      {"{\"orig\":" + o + ",\"stash\":\"x\",\"upstream\":\"u\"}", std::nullopt},
      {"{\"orig\":" + o + ",\"stash\":5,\"upstream\":\"u\"}", std::nullopt},
      {"{\"orig\":" + o + ",\"upstream\":\"--upload-pack=x\"}", std::nullopt},
      {"{\"orig\":" + o + ",\"upstream\":7}", std::nullopt},
      {"\"text\"", std::nullopt},
  };
  // The text is printed on a mismatch, since the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(parse_pull_marker(c.text), c.want) << c.text;
}

TEST(PullMarker, WritesExactBytesAndReadsThemBack) {
  GitRepos repos;
  const Marker none{kO, std::nullopt, "origin/main"};
  EXPECT_EQ(format_pull_marker(none),
            "{\n  \"orig\": \"" + kO + "\",\n  \"stash\": null,\n  \"upstream\": \"origin/main\"\n}");
  // The quote character in the upstream tests the escaping: it has to appear as \" in the file and
  // come back as a bare quote.
  const Marker full{kO, kS, "origin/we\"ird"};
  ASSERT_TRUE(write_pull_marker(repos.a(), full));
  const auto at = repos.a() / ".git" / "wexa-pull.json";
  EXPECT_EQ(pull_marker_path(repos.a()), repos.a() / ".git/wexa-pull.json");
  EXPECT_EQ(testing::read_file(at), "{\n  \"orig\": \"" + kO + "\",\n  \"stash\": \"" + kS +
                                        "\",\n  \"upstream\": \"origin/we\\\"ird\"\n}");
  EXPECT_EQ(read_pull_marker(repos.a()), full);
  EXPECT_TRUE(pull_waiting(repos.a()));
  // From a subfolder the record is the same file.
  repos.tmp().mkdir("A/site");
  EXPECT_EQ(read_pull_marker(repos.a() / "site"), full);
  remove_pull_marker(repos.a());
  EXPECT_FALSE(std::filesystem::exists(at));
  EXPECT_FALSE(pull_waiting(repos.a()));
  // A second removal finds no file and must still pass quietly.
  remove_pull_marker(repos.a());
}

TEST(RepoProbes, BrokenRecordCountsOnlyWithUnmergedPaths) {
  GitRepos repos;
  // A lone brace is not valid JSON, so the record reads as nothing, and with no unmerged paths no
  // pull is waiting.
  repos.tmp().write("A/.git/wexa-pull.json", "{");
  EXPECT_FALSE(pull_waiting(repos.a()));
  // Both repositories change a.md in different ways, so merging origin/main into a stops on a
  // conflict. That leaves a.md unmerged and MERGE_HEAD in place.
  repos.sh(repos.b(), "printf 'b\\n' > a.md && git commit -qam b && git push -q 2>/dev/null");
  repos.sh(repos.a(), "printf 'a\\n' > a.md && git commit -qam a && git fetch -q");
  repos.sh_any(repos.a(), "git merge -q origin/main >/dev/null 2>&1");
  EXPECT_EQ(unmerged_paths(repos.a()), std::vector<std::string>{"a.md"});
  EXPECT_TRUE(pull_waiting(repos.a()));
  EXPECT_EQ(detect_git_operation(repos.a()), "a merge");
  EXPECT_TRUE(merge_in_progress(repos.a()));
  // The probes only read: the broken record is still there, byte for byte.
  EXPECT_EQ(testing::read_file(repos.a() / ".git/wexa-pull.json"), "{");
}

TEST(RepoProbes, DetectsTheOperationInTableOrder) {
  GitRepos repos;
  const auto git_dir = repos.a() / ".git";
  EXPECT_EQ(detect_git_operation(repos.a()), std::nullopt);
  // The files are added from the bottom of the table upwards and none is taken away, so each new
  // one has to outrank those already there. Only their existence counts, which is why any content
  // will do.
  repos.tmp().write("A/.git/REVERT_HEAD", kO);
  EXPECT_EQ(detect_git_operation(repos.a()), "a revert");
  repos.tmp().write("A/.git/CHERRY_PICK_HEAD", kO);
  EXPECT_EQ(detect_git_operation(repos.a()), "a cherry-pick");
  repos.tmp().write("A/.git/MERGE_HEAD", kO);
  EXPECT_EQ(detect_git_operation(repos.a()), "a merge");
  repos.tmp().mkdir("A/.git/rebase-merge");
  EXPECT_EQ(detect_git_operation(repos.a()), "a rebase");
  // MERGE_HEAD still exists here, but the rebase folder hides it.
  EXPECT_FALSE(merge_in_progress(repos.a()));
}

TEST(RepoProbes, CountMergesAndChangedPaths) {
  GitRepos repos;
  const auto a = repos.a();
  // Git cannot resolve this name and fails, which reads as no merges.
  EXPECT_FALSE(has_unpushed_merges(a, "refs/remotes/origin/nothere"));
  repos.sh(a, "git commit -q --allow-empty -m plain");
  // One commit is ahead of the upstream, but it is an ordinary one, so the merge count is 0.
  EXPECT_FALSE(has_unpushed_merges(a, "@{u}"));
  // Main has not moved since side branched off, so git would only fast-forward; --no-ff forces the
  // merge commit that the next checks need.
  repos.sh(a, "git checkout -qb side && printf 's\\n' > s.md && git add s.md && git commit -qm s && "
              "git checkout -q main && git merge -q --no-ff --no-edit side");
  EXPECT_TRUE(has_unpushed_merges(a, "@{u}"));
  EXPECT_TRUE(has_unpushed_merges(a, "refs/remotes/origin/main"));
  // The answer would be true if this were judged by the history. It is false because a revision
  // with a leading dash is turned away before git runs.
  EXPECT_FALSE(has_unpushed_merges(a, "--all"));
  // The empty commit adds no path, so s.md from the side branch is the only difference.
  EXPECT_EQ(changed_between(a, "refs/remotes/origin/main", "HEAD"), std::vector<std::string>{"s.md"});
  EXPECT_EQ(changed_between(a, "--output=x", "HEAD"), std::vector<std::string>{});
}

TEST(RepoProbes, OutsideARepositoryEveryProbeIsNeutral) {
  GitRepos repos;
  const auto plain = repos.tmp().mkdir("plain");
  EXPECT_EQ(pull_marker_path(plain), std::nullopt);
  EXPECT_EQ(read_pull_marker(plain), std::nullopt);
  // Writing is the one call here that reports the problem; the others give an empty or false
  // answer.
  EXPECT_EQ(write_pull_marker(plain, Marker{kO, std::nullopt, "u"}).error(), "Git could not say where its folder is.");
  remove_pull_marker(plain);
  EXPECT_FALSE(pull_waiting(plain));
  EXPECT_TRUE(unmerged_paths(plain).empty());
  // "HEAD~1" and "HEAD" pass the check on revisions, so the empty list comes from git's own
  // failure.
  EXPECT_TRUE(changed_between(plain, "HEAD~1", "HEAD").empty());
  EXPECT_EQ(detect_git_operation(plain), std::nullopt);
  EXPECT_FALSE(has_unpushed_merges(plain, "@{u}"));
}

// Three paths are the smallest case with a remainder: two are named and "1 more" is left.
TEST(DescribeFiles, NamesUpToTwoPaths) {
  EXPECT_EQ(describe_files({}), "Some files");
  EXPECT_EQ(describe_files({"src/a.md"}), "src/a.md");
  EXPECT_EQ(describe_files({"a", "b"}), "a and b");
  EXPECT_EQ(describe_files({"a", "b", "c"}), "a, b and 1 more");
  EXPECT_EQ(describe_files({"a", "b", "c", "d", "e"}), "a, b and 3 more");
}

}  // namespace
}  // namespace wexa
