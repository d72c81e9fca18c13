/*
 * Checks which stylesheets the walk finds, and in what order, in a temporary site opened as the
 * project. The fixture's helper cuts the `src` prefix from each path and marks a path without it
 * as outside, so a stray result shows up in the comparison. The tests cover the count limit, the
 * depth limit, skipped folders, links, and a vault placed inside the sources.
 */
#include "site/stylesheets.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class Stylesheets : public ::testing::Test {
 protected:
  void SetUp() override { set_open_project(site_.path(), std::nullopt); }

  // The answer's paths below src, in order.
  std::vector<std::string> list(const fs::path& vault) {
    auto got = list_stylesheets(vault.string(), site_.path().string());
    // The message is evaluated only when the expectation fails, which is the only time there is an
    // error to read.
    EXPECT_TRUE(got) << got.error();
    std::vector<std::string> out;
    const std::string prefix = (site_ / "src/").string();
    for (const auto& p : got.value_or(std::vector<std::string>{}))
      out.push_back(p.starts_with(prefix) ? p.substr(prefix.size()) : "outside:" + p);
    return out;
  }
  // With the site itself as the vault, no folder below `src` can match it, so nothing is left out
  // on its account.
  std::vector<std::string> list() { return list(site_.path()); }

  TempDir site_;
};

TEST_F(Stylesheets, FirstFortyInByteOrder) {
  for (int i = 0; i < 45; ++i) site_.write(fmt::format("src/styles/s{:02}.css", i), "");
  site_.write("src/styles/Z.css", "");
  auto got = list();
  ASSERT_EQ(got.size(), 40u);
  EXPECT_EQ(got.front(), "styles/Z.css");  // upper case before lower case
  // There are 46 files for 40 places: Z.css takes one and s00 to s38 take the other 39.
  EXPECT_EQ(got.back(), "styles/s38.css");
}

TEST_F(Stylesheets, SuffixesDepthAndSkippedEntries) {
  TempDir outside;
  outside.write("far.css", "");
  // Counted from `src` as depth 0, folder f is depth 6 and still read, while g would be depth 7,
  // so its file is not listed.
  for (const char* rel : {"src/THEME.CSS", "src/a.scss", "src/b.less", "src/c.pcss", "src/d.postcss", "src/main.css.map",
                          "src/a/b/c/d/e/f/x.css", "src/a/b/c/d/e/f/g/too-deep.css", "src/node_modules/x.css",
                          "src/Node_Modules/y.css", "src/.cache/x.css", "src/dist/x.css", "src/content/notes/n.css",
                          "src/plain/real.css"})
    site_.write(rel, "");
  // Unlike the schema and snippet listings, a link is left out here even when its target is a
  // stylesheet inside the site.
  fs::create_symlink(site_ / "src/a.scss", site_ / "src/alias.css");
  fs::create_symlink(outside.path(), site_ / "src/far");
  // A folder "a" comes before "a.scss": a name that is a prefix of another first.
  const std::vector<std::string> walked = {"THEME.CSS", "a/b/c/d/e/f/x.css", "a.scss", "b.less", "c.pcss",
                                           "content/notes/n.css", "d.postcss", "plain/real.css"};
  EXPECT_EQ(list(), walked);

  // The vault inside the site's sources is never walked from there.
  std::vector<std::string> without_vault = walked;
  // With `src/content` as the vault, that folder is not entered, so just its one file drops out
  // and the rest keeps its order.
  std::erase(without_vault, "content/notes/n.css");
  EXPECT_EQ(list(site_ / "src/content"), without_vault);
}

TEST_F(Stylesheets, ASourceFolderOutsideTheProjectListsNone) {
  EXPECT_EQ(list(), std::vector<std::string>{});  // no src at all
  TempDir outside;
  outside.write("src/x.css", "");
  // The link's target does hold a stylesheet, so the empty answer comes from the check on the real
  // path of `src`.
  fs::create_symlink(outside / "src", site_ / "src");
  EXPECT_EQ(list(), std::vector<std::string>{});
  // Here the vault is the path outside the project, and that is an error, not an empty list.
  EXPECT_EQ(list_stylesheets(outside.path().string(), site_.path().string()).error(),
            "That location is outside the open project.");
}

}  // namespace
}  // namespace wexa
