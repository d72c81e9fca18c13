/*
 * Checks the snippet listing and the making of its folder in a temporary vault opened as the
 * project. The fixture's helper joins the names in answer order and puts a plus after enabled
 * ones, so one string comparison covers selection, order and state. Links into and out of the
 * vault show that the real path decides what counts.
 */
#include "site/snippets.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class CssSnippets : public ::testing::Test {
 protected:
  void SetUp() override { set_open_project(vault_.path(), std::nullopt); }

  std::string names(const std::map<std::string, bool>& overrides = {}) {
    auto got = list_css_snippets(vault_.path().string(), overrides);
    if (!got) return "error: " + got.error();
    std::string out;
    for (const auto& s : *got) out += s.name + (s.enabled ? "+ " : " ");
    return out;
  }

  TempDir vault_;
};

TEST_F(CssSnippets, OnlyCssFilesOfTheFolderCount) {
  EXPECT_EQ(names(), "");  // no folder yet
  for (const char* name : {"b.css", "A.CSS", ".css", "x.css.bak", "notes.txt", "tall.css"})
    vault_.write(std::string(".wexa/snippets/") + name, "p { color: red; }");
  // The byte E9 followed by a quote is not valid UTF-8, so this file is left out for its text, not
  // its name.
  vault_.write(".wexa/snippets/latin.css", "p::before { content: '\xE9'; }");
  vault_.write(".wexa/snippets/huge.css", std::string(2097153, ' '));
  vault_.mkdir(".wexa/snippets/dir.css");
  TempDir outside;
  fs::create_symlink(outside.write("far.css", "x"), vault_ / ".wexa/snippets/far.css");
  fs::create_symlink(vault_ / ".wexa/snippets/b.css", vault_ / ".wexa/snippets/alias.css");
  // An override of false equals having none, and "gone" has no file, so it does not appear.
  // "A.CSS" is missing because the extension must be lower case.
  EXPECT_EQ(names({{"tall", true}, {"b", false}, {"gone", true}}), "alias b tall+ ");

  auto got = list_css_snippets(vault_.path().string(), {});
  EXPECT_EQ(css_snippets_json(*got)[1].dump(),
            R"({"name":"b","path":")" + (vault_ / ".wexa/snippets/b.css").string() +
                R"(","css":"p { color: red; }","enabled":false})");
}

TEST_F(CssSnippets, NamesEqualAfterLowerCasingKeepListingOrder) {
  for (const char* name : {"b", "A", "a"}) vault_.write(std::string(".wexa/snippets/") + name + ".css", "");
  auto got = names();
  // Both names have the key "a", so their order is that in which the folder was listed, which the
  // test cannot know; only "b" has a fixed place.
  EXPECT_TRUE(got == "A a b " || got == "a A b ") << got;
}

TEST_F(CssSnippets, FolderIsMadeInsideTheVaultOnly) {
  auto made = snippets_dir(vault_.path().string());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, (vault_ / ".wexa/snippets").string());
  EXPECT_TRUE(fs::is_directory(vault_ / ".wexa/snippets"));
  EXPECT_EQ(snippets_dir(vault_.path().string()), made);  // already there

  TempDir outside;
  outside.write("snippets/evil.css", "x");
  fs::remove_all(vault_ / ".wexa");
  // From here `.wexa/snippets` resolves to a folder outside the vault, which exists and holds a
  // stylesheet. Listing answers with nothing, while making the folder is an error.
  fs::create_symlink(outside.path(), vault_ / ".wexa");
  EXPECT_EQ(names(), "");
  EXPECT_EQ(snippets_dir(vault_.path().string()), std::unexpected(std::string("path escapes vault")));
  // With the target gone, the path no longer exists in full, yet the link above it must still be
  // noticed; the last check proves that nothing was created through it.
  fs::remove_all(outside / "snippets");
  EXPECT_EQ(snippets_dir(vault_.path().string()), std::unexpected(std::string("path escapes vault")));
  EXPECT_FALSE(fs::exists(outside / "snippets"));

  EXPECT_EQ(snippets_dir(outside.path().string()), std::unexpected(std::string("That location is outside the open project.")));
}

}  // namespace
}  // namespace wexa
