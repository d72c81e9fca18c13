/*
 * Builds small sites in temporary folders and compares the answer of resolve_content_root with the
 * full path expected. The table in EdgeCases covers the rules and their order, one site per row;
 * the later tests add links, a FIFO, a vanished folder and real packages. The helper answer folds
 * path and error into one string, so both outcomes are compared in the same way.
 */
#include "project/content_root.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/npm_fixtures.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::string answer(const fs::path& dir) {
  auto root = resolve_content_root(dir);
  return root ? *root : "error: " + root.error();
}

std::string root_of(const TempDir& site) { return answer(site.path()); }

// Each case builds a site from its files ("" for a folder) and names the expected answer
// relative to the site ("." for the site itself).
TEST(ResolveContentRoot, EdgeCases) {
  const char* config = "astro.config.mjs";
  // One base in single quotes, one in double, both with a leading `./`; cut to their parents they
  // share `content`.
  const char* glob_bases =
      "const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: './content/blog' }) });\n"
      "const notes = defineCollection({ loader: glob({ pattern: '**/*.md', base: \"./content/notes\" }) });\n";
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* want;
  } cases[] = {
      {"collections of notes", {{config, ""}, {"src/content/blog/a.md", "# a"}}, "src/content"},
      {"empty src/content, no pages", {{config, ""}, {"src/content/", ""}, {"src/pages/index.astro", ""}}, "src/content"},
      {"empty src/content, Markdown pages",
       {{config, ""}, {"src/content/", ""}, {"src/pages/about.md", ""}}, "src/pages"},
      {"notes deeper than four levels count as none",
       {{config, ""}, {"src/content/a/b/c/d/e/x.md", ""}, {"src/pages/about.md", ""}}, "src/pages"},
      {"a base: mention skips the pages rule",
       {{config, ""}, {"src/content/", ""}, {"src/pages/about.md", ""},
        {"src/content.config.ts", "glob({ base: 'src/content/blog' })"}}, "src/content"},
      {"a \"base :\" with a space is no mention",
       {{config, ""}, {"src/content/", ""}, {"src/pages/about.md", ""},
        {"src/content.config.ts", "glob({ base : 'x/y' })"}}, "src/pages"},
      {"a commented-out base: is no mention",
       {{config, ""}, {"src/content/", ""}, {"src/pages/about.md", ""},
        {"src/content.config.ts", "// base: 'x/y'\n"}}, "src/pages"},
      {"glob bases without src/content: the fallback finds content",
       {{config, ""}, {"content/blog/a.md", ""}, {"src/content.config.ts", glob_bases}}, "content"},
      {"glob bases with src/content: their shared parent",
       {{config, ""}, {"src/content/", ""}, {"content/notes/x/a.md", ""}, {"src/content.config.ts", glob_bases}},
       "content"},
      {"the shared parent without notes falls back",
       {{config, ""}, {"src/content/", ""}, {"content/notes/", ""}, {"src/content.config.ts", glob_bases}},
       "src/content"},
      {"a template base under src/content stops the candidate",
       {{config, ""}, {"src/content/", ""}, {"content/blog/a.md", ""},
        {"src/content.config.ts", "base: './content/blog', x: { base: `./src/content/${name}` }"}},
       "src/content"},
      {"a template base outside src/content is passed over",
       {{config, ""}, {"src/content/", ""}, {"data/posts/a.md", ""},
        {"src/content.config.ts", "base: `./lib/${name}`, other: { base: 'data/posts' }"}},
       "data"},
      {"a base that climbs out stops the candidate",
       {{config, ""}, {"src/content/", ""}, {"data/blog/a.md", ""},
        {"src/content.config.ts", "a: { base: 'data/blog' }, b: { base: '../data/notes' }"}},
       "src/content"},
      {"a single base docs has no parent",
       {{config, ""}, {"src/content/", ""}, {"a.md", ""}, {"src/content.config.ts", "base: 'docs'"}}, "src/content"},
      {"bases without a common segment",
       {{config, ""}, {"src/content/", ""}, {"src/data/a/x.md", ""}, {"lib/b/y.md", ""},
        {"src/content.config.ts", "base: 'src/data/a', more: { base: 'lib/b' }"}},
       "src/content"},
      {"one base src/data/posts gives src/data",
       {{config, ""}, {"src/content/", ""}, {"src/data/posts/a.md", ""},
        {"src/content.config.ts", "loader: glob({ base: './src/data/posts/' })"}},
       "src/data"},
      {"backslashes in a base are separators",
       {{config, ""}, {"src/content/", ""}, {"src/data/posts/a.md", ""},
        {"src/content.config.ts", "base: '.\\\\src\\\\data\\\\posts'"}},
       "src/data"},
      {"neither src/content nor notes", {{config, ""}, {"src/pages/index.astro", ""}}, "."},
      {"src/data with notes", {{config, ""}, {"src/data/x/a.mdx", ""}}, "src/data"},
      {"pages posts before pages", {{config, ""}, {"src/pages/posts/a.md", ""}}, "src/pages/posts"},
      {"not a site: the folder itself", {{"src/content/blog/a.md", ""}}, "."},
  };
  // Each row gets a fresh folder, removed at the end of the turn, so no entry leaks into the next
  // row.
  for (const auto& c : cases) {
    TempDir site;
    for (auto [rel, text] : c.files) {
      std::string_view r = rel;
      // The trailing slash makes the folder, not the empty text: an entry with "" and no slash is
      // an empty file.
      if (r.ends_with('/')) site.mkdir(rel);
      else site.write(rel, text);
    }
    // The answer is a canonical path, so this equality holds only while the path of TempDir itself
    // runs through no link.
    std::string want = std::string_view(c.want) == "." ? site.path().string() : (site / c.want).string();
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    EXPECT_EQ(root_of(site), want) << c.name;
  }
}

// Only the picked folder itself is checked for a configuration: three levels up there is one, yet
// src/content/blog is answered as a plain folder.
TEST(ResolveContentRoot, PickedInsideASiteAnswersItself) {
  TempDir site;
  site.write("astro.config.ts", "");
  site.write("src/content/blog/a.md", "");
  EXPECT_EQ(answer(site / "src/content/blog"), (site / "src/content/blog").string());
  // Any kind of entry named like a configuration makes a site.
  TempDir odd;
  odd.mkdir("astro.config.cts");
  odd.write("src/content/a.md", "");
  EXPECT_EQ(answer(odd.path()), (odd / "src/content").string());
}

TEST(ResolveContentRoot, FailsWithTheSystemTextForAGoneFolder) {
  fs::path gone;
  {
    TempDir site;
    // The path is kept past the closing brace, where the destructor removes the folder it names.
    gone = site.path();
  }
  EXPECT_EQ(answer(gone), "error: No such file or directory (os error 2)");
  TempDir site;
  // A regular file in the middle of a path fails with ENOTDIR, a different system text from the
  // one for a missing entry.
  site.write("file", "");
  EXPECT_EQ(answer(site / "file/x"), "error: Not a directory (os error 20)");
}

TEST(ResolveContentRoot, LinkedFoldersAndLoops) {
  TempDir site;
  site.write("astro.config.mjs", "");
  site.mkdir("src/data/a/b");
  // One link leads back up to src/data, the next to its own folder. The search must still end and
  // report no notes there, so the answer falls through to the pages.
  fs::create_directory_symlink(site / "src/data", site / "src/data/a/b/loop");
  fs::create_directory_symlink(site / "src/data/a/b", site / "src/data/a/b/self");
  site.write("src/pages/about.md", "");
  EXPECT_EQ(answer(site.path()), (site / "src/pages").string());
  // A link out of the loop that reaches notes is followed.
  fs::create_directory_symlink(site / "src/pages", site / "src/data/a/pages");
  // src/data now reaches about.md through the link, and the fixed list tries it before the pages.
  EXPECT_EQ(answer(site.path()), (site / "src/data").string());
  // A picked folder reached through a link answers its real path.
  TempDir links;
  fs::create_directory_symlink(site.path(), links / "site");
  EXPECT_EQ(answer(links / "site"), (site / "src/data").string());
}

// The FIFO has the name of a content configuration but is no regular file, so no text is read, no
// base is seen and the empty src/content yields to the pages. Opening it would hang the test, not
// fail it.
TEST(ResolveContentRoot, AContentConfigThatIsAFifoIsNotRead) {
  TempDir site;
  site.write("astro.config.mjs", "");
  site.mkdir("src/content");
  site.write("src/pages/a.md", "");
  // ASSERT, because without the FIFO the same answer would come out and prove nothing.
  ASSERT_EQ(::mkfifo((site / "src/content.config.ts").c_str(), 0600), 0);
  EXPECT_EQ(answer(site.path()), (site / "src/pages").string());
}

// Every note here lies in node_modules or a dot folder; as none counts, the last rule answers the
// site itself.
TEST(ResolveContentRoot, NodeModulesAreNeverSearched) {
  TempDir site;
  site.write("astro.config.mjs", "");
  site.write("node_modules/pkg/README.md", "");
  site.write("src/pages/node_modules/x.md", "");
  site.write("src/pages/.hidden/x.md", "");
  EXPECT_EQ(answer(site.path()), site.path().string());
}

TEST(ResolveContentRoot, RealSites) {
  TempDir work;
  auto accelerator = testing::unpack_npm_pack("astro-accelerator", work / "accelerator");
  // Stops here on a failed unpacking, since the lines below dereference the result.
  ASSERT_TRUE(accelerator) << accelerator.error();
  // No src/content, no content configuration, src/data without notes, Markdown pages.
  EXPECT_EQ(answer(*accelerator), (*accelerator / "src/pages").string());

  // Made canonical first, as the answer is, or a link in the source path would break the
  // comparison.
  auto starlight = fs::canonical(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures/starlight-site");
  EXPECT_EQ(answer(starlight), (starlight / "src/content").string());
}

}  // namespace
}  // namespace wexa
