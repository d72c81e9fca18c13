/*
 * Checks how a theme update is planned and how its helpers treat bytes, texts and paths. Most
 * cases build small site, base and release maps, run plan_theme_update once and compare the whole
 * plan, so an unexpected extra entry fails as surely as a missing one. The merges go through a git
 * process, which is why a GitRepos object is set up before them and must outlive them. The last
 * cases leave the plan aside and test the temporary merge folders and the resolving of site paths
 * on a real file system.
 */
#include "theme_update/merge_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/git_repos.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::GitRepos;

// Keyed by path, so comparing the result says nothing about the order of the entries; the tests
// check that separately.
std::map<std::string, std::pair<std::string, std::string>> by_path(const MergePlan& plan) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  for (const auto& e : plan.entries) out[e.path] = {std::string(plan_entry_kind_name(e.kind)), e.bytes};
  return out;
}

// The length is passed because the literal holds zero bytes, at which a plain C string constructor
// would stop. Those zero bytes are also what keeps the content from counting as text.
const std::string kBin = std::string("\x89PNG\0\0", 6);

// Each path stands for one rule, and its outcome follows from which of the three maps hold it and
// where their contents differ. To add a rule, put the path into the right maps and then into the
// expected entries, the removed list or the kept list.
TEST(MergePlan, EveryRuleWithABase) {
  GitRepos repos;  // a private git set-up for the merges
  // deleted.md and new.md are absent here: the first is also in the base, so the user deleted it,
  // while the second is new in the release.
  ReleaseFiles site = {
      {"crlf-same.txt", "a\r\nb\r\n"},
      {"yarn.lock", "mine"},
      {"sub/yarn.lock", "mine"},
      {"untouched.md", "x\r\n"},
      {"release-crlf.md", "x\r\n"},
      {"theme-same.md", "user edit\n"},
      {"merge.md", "one\r\ntwo user\r\nthree\r\nfour\r\nfive\r\n"},
      {"marked.ts", "const c = {\n  title: 'Mine', // [CONFIG:TITLE]\n  x: 9,\n};\n"},
      {"marked-same.ts", "const c = {\n  title: 'New', // [CONFIG:TITLE]\n  x: 9,\n};\n"},
      {"plain.md", "a user\n"},
      {"bin.png", kBin + "user"},
      {"no-base.md", "site text\n"},
      {"drop-same.md", "old\n"},
      {"drop-changed.md", "changed\n"},
      {"package.json", "{\"dependencies\":{\"own\":\"1\",\"astro\":\"4\"}}"},
  };
  // no-base.md is left out so that a text differing between site and release has no common
  // ancestor. drop-same.md differs from the site's copy in line endings alone, which must still
  // count as unchanged.
  ReleaseFiles base = {
      {"deleted.md", "old\n"},
      {"yarn.lock", "theirs"},
      {"sub/yarn.lock", "theirs"},
      {"untouched.md", "x\n"},
      {"release-crlf.md", "x\n"},
      {"theme-same.md", "base\n"},
      {"merge.md", "one\ntwo\nthree\nfour\nfive\n"},
      {"marked.ts", "const c = {\n  title: 'Old', // [CONFIG:TITLE]\n  x: 1,\n};\n"},
      {"marked-same.ts", "const c = {\n  title: 'Old', // [CONFIG:TITLE]\n  x: 1,\n};\n"},
      {"plain.md", "a\n"},
      {"bin.png", kBin + "base"},
      {"drop-same.md", "old\r\n"},
      {"drop-changed.md", "old\n"},
      {"drop-gone.md", "old\n"},
      {"package.json", "{\"dependencies\":{\"astro\":\"4\"}}"},
  };
  // The three drop- paths are missing here, which makes them files the new release no longer
  // ships.
  ReleaseFiles release = {
      {"deleted.md", "back\n"},
      {"new.md", "new\n"},
      {"crlf-same.txt", "a\nb\n"},
      {"yarn.lock", "theirs"},
      {"sub/yarn.lock", "theirs"},
      {"untouched.md", "y\n"},
      {"release-crlf.md", "y\r\nz\n"},
      {"theme-same.md", "base\n"},
      {"merge.md", "one\ntwo\nthree\nfour\nfive theme\n"},
      {"marked.ts", "const c = {\n  title: 'New', // [CONFIG:TITLE]\n  x: 2,\n};\n"},
      {"marked-same.ts", "const c = {\n  title: 'New', // [CONFIG:TITLE]\n  x: 2,\n};\n"},
      {"plain.md", "a theme\n"},
      {"bin.png", kBin + "theme"},
      {"no-base.md", "release text\n"},
      {"package.json", "{\"dependencies\":{\"astro\":\"4\"}}"},
  };
  auto plan = plan_theme_update(site, base, release);
  using P = std::pair<std::string, std::string>;
  // Paths left out must get no entry. crlf-same.txt equals the release apart from line endings;
  // theme-same.md and sub/yarn.lock did not change between base and release, so the user's version
  // stays. The lock file rule therefore covers the top-level yarn.lock but not the one in sub. In
  // marked.ts both sides changed the same lines, so the release text wins with the user's title
  // put back: 'Mine' with x: 2. package.json gets the user's dependency back although base and
  // release agree on it.
  const std::map<std::string, P> want = {
      {"deleted.md", {"added", "back\n"}},  // the user's deletion is undone
      {"new.md", {"added", "new\n"}},
      {"yarn.lock", {"updated", "theirs"}},  // even though only the user changed it
      {"untouched.md", {"updated", "y\r\n"}},
      {"release-crlf.md", {"updated", "y\r\nz\n"}},
      {"merge.md", {"merged", "one\r\ntwo user\r\nthree\r\nfour\r\nfive theme\r\n"}},
      {"marked.ts", {"carried", "const c = {\n  title: 'Mine', // [CONFIG:TITLE]\n  x: 2,\n};\n"}},
      {"marked-same.ts", {"updated", "const c = {\n  title: 'New', // [CONFIG:TITLE]\n  x: 2,\n};\n"}},
      {"plain.md", {"replaced", "a theme\n"}},
      {"bin.png", {"replaced", kBin + "theme"}},
      {"no-base.md", {"replaced", "release text\n"}},  // never merged without its base text
      {"package.json", {"carried", "{\"dependencies\":{\n    \"astro\": \"4\",\n    \"own\": \"1\"\n  }}"}},
  };
  EXPECT_EQ(by_path(plan), want);
  EXPECT_TRUE(plan.has_base);
  // drop-gone.md appears in neither list, since the site has no such file to remove or keep.
  EXPECT_EQ(plan.removed, std::vector<std::string>{"drop-same.md"});
  EXPECT_EQ(plan.kept, std::vector<std::string>{"drop-changed.md"});
  EXPECT_EQ(plan.deps_kept, std::vector<std::string>{"own"});
  // marked-same.ts adds no second TITLE: its value already equals the release's, so nothing had to
  // be carried.
  EXPECT_EQ(plan.settings.carried, std::vector<std::string>{"TITLE"});
  // The map comparison above sorts by itself, so the order of the entries needs its own check.
  std::vector<std::string> order;
  for (const auto& e : plan.entries) order.push_back(e.path);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// Without a base there is no telling who changed a file, so differing texts and binaries both
// become "updated" with the release's bytes, not "replaced". Marked settings are still carried,
// because that needs just the site's and the release's text.
TEST(MergePlan, WithoutABaseNothingIsMergedRemovedOrKept) {
  GitRepos repos;
  ReleaseFiles site = {{"a.md", "mine\n"}, {"c.ts", "t: 'Mine', // [CONFIG:T]\n"}, {"b.bin", kBin + "1"}};
  ReleaseFiles release = {{"a.md", "theirs\n"}, {"c.ts", "t: 'New', // [CONFIG:T]\n"}, {"b.bin", kBin + "2"}};
  auto plan = plan_theme_update(site, std::nullopt, release);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(by_path(plan), (std::map<std::string, P>{{"a.md", {"updated", "theirs\n"}},
                                                     {"b.bin", {"updated", kBin + "2"}},
                                                     {"c.ts", {"carried", "t: 'Mine', // [CONFIG:T]\n"}}}));
  EXPECT_FALSE(plan.has_base);
  EXPECT_TRUE(plan.removed.empty());
  EXPECT_TRUE(plan.kept.empty());
}

// The user edits the first line and the theme the last, with three unchanged lines between them,
// so git can merge each file without a conflict. Single-digit numbers keep byte order equal to
// counting order; f10.ts would sort before f2.ts.
TEST(MergePlan, ManyMergesKeepThePathOrderOfEntriesAndSettings) {
  GitRepos repos;
  ReleaseFiles site, base, release;
  std::vector<std::string> names;
  for (int i = 0; i < 9; ++i) {
    const std::string path = "f" + std::to_string(i) + ".ts";
    const std::string name = "N" + std::to_string(i);
    base[path] = "a: 'base', // [CONFIG:" + name + "]\nb\nc\nd\ne\n";
    site[path] = "a: 'mine', // [CONFIG:" + name + "]\nb\nc\nd\ne\n";
    release[path] = "a: 'base', // [CONFIG:" + name + "]\nb\nc\nd\ne theme " + std::to_string(i) + "\n";
    names.push_back(name);
  }
  auto plan = plan_theme_update(site, base, release);
  // Has to stop the test on failure, because the loop below indexes nine entries.
  ASSERT_EQ(plan.entries.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const auto& e = plan.entries[i];
    EXPECT_EQ(e.path, "f" + std::to_string(i) + ".ts");
    EXPECT_EQ(e.kind, PlanEntryKind::Merged) << e.path;
    EXPECT_EQ(e.bytes, "a: 'mine', // [CONFIG:N" + std::to_string(i) + "]\nb\nc\nd\ne theme " + std::to_string(i) + "\n");
  }
  // A setting that survives through a clean merge is reported as carried too, although the entry's
  // kind is Merged.
  EXPECT_EQ(plan.settings.carried, names);
}

TEST(MergePlan, TextTests) {
  EXPECT_TRUE(looks_like_text(""));
  EXPECT_FALSE(looks_like_text(std::string("a\0b", 3)));
  EXPECT_TRUE(looks_like_text(std::string(8000, 'a') + std::string(1, '\0')));  // past the scanned head
  EXPECT_FALSE(looks_like_text("\xff"));
  // Shows three cases at once: CR LF becomes LF, the lone CR stays, and the invalid byte turns
  // into the three bytes of U+FFFD.
  EXPECT_EQ(normalize_line_endings("a\r\nb\rc\xff"), "a\nb\rc\xEF\xBF\xBD");
  EXPECT_TRUE(same_content("a\r\n", "a\n"));
  // The invalid byte means neither side is text, so line endings are not evened out and the
  // differing bytes decide.
  EXPECT_FALSE(same_content("a\r\n\xff", "a\n\xff"));
  EXPECT_TRUE(has_setting_markers("x [CONFIG:"));
  EXPECT_TRUE(has_setting_markers("// [A_START]"));
  EXPECT_FALSE(has_setting_markers("CONFIG"));
}

// Each merge runs in its own fresh folder, whatever waits in the temporary folder.
TEST(MergePlan, MergeFoldersArePrivateNumberedAndRemoved) {
  // The log and the shim live under repos.tmp(), apart from the folder TMPDIR names, so that the
  // final listing of that folder shows just what the merges left behind.
  GitRepos repos;
  testing::TempDir tmp;
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  const auto log = repos.tmp() / "merge-log";
  // Stands in for git: for merge-file it logs the working folder and its mode, then hands all
  // arguments to the real git, so the merge results are genuine.
  auto shim = repos.tmp().write("merge-shim/git",
                                "#!/bin/sh\n"
                                "[ \"$1\" = merge-file ] && printf '%s %s\\n' \"$PWD\" \"$(stat -c %a .)\" >> '" +
                                    log.string() + "'\n"
                                    "exec '" + repos.real_git().string() + "' \"$@\"\n");
  ::chmod(shim.c_str(), 0755);
  // The shim's folder comes first, so a search for git finds it before the system's own.
  set_program_search_path((repos.tmp() / "merge-shim").string() + ":/usr/bin:/bin");

  EXPECT_EQ(merge_texts("a x\nb\nc\nd\ne\n", "a\nb\nc\nd\ne\n", "a\nb\nc\nd\ne y\n"), "a x\nb\nc\nd\ne y\n");
  EXPECT_FALSE(merge_texts("a\nb x\nc\n", "a\nb\nc\n", "a\nb y\nc\n"));  // a conflict never merges
  auto first = testing::read_file(log);
  // The conflicting merge counts as well: it also ran in a folder of its own and used up a number.
  ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), 2) << first;
  const std::string pid = std::to_string(::getpid());
  const std::string lead = (tmp.path() / ("wexa-merge-" + pid + "-")).string();
  ASSERT_TRUE(first.starts_with(lead)) << first;
  // Parsing stops at the dash after the digits. The start is read from the log, not taken as 0,
  // because earlier tests in the same process may already have merged.
  const auto n0 = std::stoull(first.substr(lead.size()));

  // Whatever another user made under the next name stays untouched.
  auto planted = tmp.mkdir("wexa-merge-" + pid + "-" + std::to_string(n0 + 2));
  auto target = tmp.write("target", "keep");
  std::filesystem::create_symlink(target, planted / "ours");
  // Giving a folder to another owner needs privileges, so without them the test ends here with a
  // failure.
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
  // The release side equals the base, so the user's text is the whole result.
  EXPECT_EQ(merge_texts("1\n", "0\n", "0\n"), "1\n");

  std::vector<std::string> lines;
  std::istringstream all(testing::read_file(log));
  for (std::string line; std::getline(all, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string folder = lead + std::to_string(n0 + i) + "-";
    EXPECT_TRUE(lines[i].starts_with(folder)) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(" 700")) << lines[i];
    // The first space in a line ends the path, which holds as long as the temporary path has no
    // space itself.
    EXPECT_EQ(lines[i].find(' '), folder.size() + 6) << lines[i];  // mkdtemp's six letters
  }
  // Would read "1\n" if the merge had written its own text through the planted "ours" link.
  EXPECT_EQ(testing::read_file(target), "keep");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // No merge folder remains, not even the one from the conflict.
  EXPECT_EQ(left, (std::vector<std::string>{"target", planted.filename().string()}));
}

TEST(MergePlan, SiteFilePathsStayInsideTheSite) {
  GitRepos repos;
  const auto root = repos.a();
  std::filesystem::create_directory_symlink(repos.tmp().path(), root / "out");
  // The link is made before its target exists; the next line creates the folder it points to.
  std::filesystem::create_directory_symlink(root / "src", root / "inside");
  std::filesystem::create_directory(root / "src");
  // Covers empty parts, dot parts, parts with a colon, and last a plain-looking path whose folder
  // is a link leading out of the site.
  for (const char* bad : {"", "a//b", "/a", "a/", ".", "..", "a/../b", "C:", "a:b", "out/x"}) {
    auto p = site_file_path(root, bad);
    ASSERT_FALSE(p) << bad;
    EXPECT_EQ(p.error(), std::string(bad) + " is not a path inside the site.");
  }
  EXPECT_EQ(site_file_path(root, "a/b"), root / "a/b");
  // The answer is the resolved place, not the spelling that was passed in.
  EXPECT_EQ(site_file_path(root, "inside/x.md"), root / "src/x.md");
  EXPECT_EQ(site_file_path(root, "out"), root / "out");  // a link at the end is replaced, not followed
}

}  // namespace
}  // namespace wexa
