/*
 * Checks how a site's theme is recognised: the tests write package.json, scripts/update.mjs and
 * VERSION into a temporary site, then compare the id, source, version and kept paths that come
 * back. They call detect_theme through the fixture, or the registered theme_detect command where
 * the JSON output or the root check matters. An explicit choice is expected to rank above the
 * manifest, with the update script and the package name as further sources. Files stay in place
 * within a test, so a later write replaces what an earlier step set up.
 */
#include "theme_update/detect.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "context/endpoints.h"
#include "shell/command_table.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// Looks the command up in the registered table, so an unregistered name comes back as a failed
// Result. The App is new for each call and carries nothing over to the next.
Result run_command(std::string_view name, json args) {
  for (const Command& c : theme_update_commands()) {
    if (c.name != name) continue;
    App app;
    return c.handler(Args::from(std::move(args)), app);
  }
  return fail("no such command");
}

class ThemeDetect : public ::testing::Test {
 protected:
  // The command refuses a root outside the open project, so the temporary site has to be opened
  // first.
  void SetUp() override { set_open_project(site.path(), std::nullopt); }
  std::optional<DetectedTheme> detect(std::optional<std::string> choice = std::nullopt) {
    return detect_theme(site.path(), choice);
  }
  void manifest(std::string_view source, std::string_view name = "my-cool_theme") {
    json pkg = {{"astroTheme", {{"source", source}}}};
    // An empty name leaves the key out altogether, which is how the nameless package case is
    // built.
    if (!name.empty()) pkg["name"] = name;
    site.write("package.json", pkg.dump());
  }
  testing::TempDir site;
};

TEST_F(ThemeDetect, ChoiceRanksFirstAndOnlyExactOffTurnsItOff) {
  site.write("package.json", R"({"name":"fenwa","astroTheme":{"source":"github:owner/other"}})");
  EXPECT_FALSE(detect("off"));
  auto tolvo = detect("tolvo");
  ASSERT_TRUE(tolvo);
  EXPECT_EQ(tolvo->id, "tolvo");
  EXPECT_EQ(tolvo->found_by, "choice");
  EXPECT_EQ(tolvo->kept_paths.front(), "src/content");
  // A wrong case or an unknown id is ignored, not read as "off", and detection goes on. It then
  // reports the manifest, although the package name fenwa would also have matched.
  for (const char* ignored : {"Off", "nothing-like-it"}) {
    auto d = detect(ignored);
    ASSERT_TRUE(d) << ignored;
    EXPECT_EQ(d->found_by, "manifest") << ignored;
  }
}

TEST_F(ThemeDetect, ManifestAnswersInItsKeyOrder) {
  site.write("package.json", R"({"name":"my-cool_theme","version":" 2.0.0 ","astroTheme":{"source":"github:owner/site-theme"}})");
  auto r = run_command("theme_detect", {{"root", site.path().string()}, {"choice", nullptr}});
  ASSERT_TRUE(r) << r.error();
  // Comparing the dumped text pins the key order as well as the values. The version loses its
  // surrounding spaces, while the id keeps the package name as written.
  EXPECT_EQ(r->dump(),
            R"({"id":"my-cool_theme","name":"My cool theme","source":{"kind":"github","repo":"owner/site-theme"},)"
            R"("version":"2.0.0","foundBy":"manifest"})");
  // Without a user list the kept paths start with src/content and .env*, and five fixed paths
  // follow. Duplicates are not removed, so .env* is expected twice.
  auto d = detect();
  EXPECT_EQ(d->kept_paths, (std::vector<std::string>{"src/content", ".env*", "src/themes/custom", "README.md",
                                                     ".github", ".vscode", ".env*"}));
}

TEST_F(ThemeDetect, ManifestSourcesThatDoNotCount) {
  // Slashes around owner/repo are dropped. The package name used here matches no known theme, so
  // each refused source below leaves nothing to detect.
  manifest("github:/owner/repo/");
  EXPECT_EQ(detect()->source.repo, "owner/repo");
  for (const char* bad : {"github:owner", "github:a/b/c", "github:owner/", "http://h.example/x?product=a",
                          "https://h.example/x", "https://h.example/x?other=1", "gitlab:a/b"}) {
    manifest(bad);
    EXPECT_FALSE(detect()) << bad;
  }
}

TEST_F(ThemeDetect, ReleaseServerManifestAndNamelessPackage) {
  // One URL covers several rules: the host is lower-cased and loses its port, the empty pair in &&
  // is passed over, + becomes a space, %21 becomes !, and the first product wins.
  manifest("https://H.example:8443/x?a=1&&product=a+b%21&product=second", "");
  auto d = detect();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->source.kind, ThemeSource::Kind::ReleaseServer);
  EXPECT_EQ(d->source.host, "h.example");
  EXPECT_EQ(d->source.product, "a b!");
  EXPECT_FALSE(d->source.built_in);
  EXPECT_EQ(d->id, "theme");
  EXPECT_EQ(d->name, "Theme");
  EXPECT_EQ(d->version, "0.0.0");
}

TEST_F(ThemeDetect, ManifestUserPaths) {
  site.write("package.json", R"({"astroTheme":{"source":"github:a/b","user":["content",3]}})");
  EXPECT_EQ(detect()->kept_paths, (std::vector<std::string>{"content", "src/themes/custom", "README.md", ".github",
                                                            ".vscode", ".env*"}));
  // An empty list is not the same as a missing one: six paths are expected here, against seven
  // when the key is absent.
  site.write("package.json", R"({"astroTheme":{"source":"github:a/b","user":[]}})");
  EXPECT_EQ(detect()->kept_paths.front(), "src/content");
  EXPECT_EQ(detect()->kept_paths.size(), 6u);
}

TEST_F(ThemeDetect, UpdateScriptNamesAKnownProductOrRepository) {
  // A known product takes its host from theme_endpoints, not from the script. In the list,
  // comments are skipped even when they hold a ], the spread is ignored and the empty string is
  // kept as an entry.
  site.write("scripts/update.mjs",
             "const RELEASES_HOST = 'elsewhere.example';\nconst PRODUCT = \"fenwa\";\n"
             "const USER_PATHS = [\n  'src/content', // the posts\n  \"public/a b.png\", /* ] not the end */\n"
             "  `x`,\n  ...more,\n  '',\n];\nconst VERSION = 1;\n");
  auto d = detect();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, "fenwa");
  EXPECT_EQ(d->found_by, "update script");
  EXPECT_EQ(d->source.host, theme_endpoints().releases_host);
  EXPECT_TRUE(d->source.built_in);
  EXPECT_EQ(d->kept_paths, (std::vector<std::string>{"src/content", "public/a b.png", "x", "", "src/themes/custom",
                                                     "README.md", ".github", ".vscode", ".env*"}));

  // The repository matches whatever its letter case, and the id comes back in lower case.
  site.write("scripts/update.mjs", "const REPO = '" + theme_endpoints().github_owner + "/ASTRO-Lurio';");
  EXPECT_EQ(detect()->id, "astro-lurio");

  // Neither script names a product: PRODUCT_X is a different constant, and an unquoted value is
  // not read as text.
  site.write("scripts/update.mjs", "const PRODUCT_X = 'fenwa'; const RELEASES_HOST = 'h';");
  EXPECT_FALSE(detect());
  site.write("scripts/update.mjs", "const PRODUCT = name; const RELEASES_HOST = 'h';");
  EXPECT_FALSE(detect());
}

TEST_F(ThemeDetect, UnlistedScriptThemes) {
  site.write("package.json", R"({"name":"site"})");
  site.write("VERSION", "3.1\n");
  // An unlisted product keeps the script's own host exactly as written, trailing slash included,
  // and takes its display name from package.json.
  site.write("scripts/update.mjs", "const RELEASES_HOST = 'r.example/'; const PRODUCT = 'mine'; // 'VERSION'");
  auto d = detect();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, "mine");
  EXPECT_EQ(d->name, "site");
  EXPECT_EQ(d->source.host, "r.example/");
  EXPECT_FALSE(d->source.built_in);
  EXPECT_EQ(d->version, "3.1");

  site.write("scripts/update.mjs", "const REPO = `someone/their-theme`;");
  d = detect();
  EXPECT_EQ(d->id, "their-theme");
  EXPECT_EQ(d->source.repo, "someone/their-theme");
  EXPECT_EQ(d->version, "3.1");  // package.json has no version: VERSION is the fallback
}

TEST_F(ThemeDetect, SiteVersion) {
  // prefer_file decides which source is asked first, and an unusable value falls through to the
  // other, then to 0.0.0. The two long rows mark the length limit: 39 characters pass, 40 do not.
  const struct {
    const char* file;
    const char* package_version;
    bool prefer_file;
    const char* want;
  } cases[] = {
      {"1.4.0\n", "2.0.0", true, "1.4.0"},
      {"1.4.0\n", "2.0.0", false, "2.0.0"},
      {"1.4 beta", " 2.0.0 ", true, "2.0.0"},
      {"1234567890123456789012345678901234567890", nullptr, true, "0.0.0"},
      {"123456789012345678901234567890123456789", nullptr, true, "123456789012345678901234567890123456789"},
      {nullptr, nullptr, true, "0.0.0"},
      {nullptr, "  ", false, "0.0.0"},
  };
  for (const auto& c : cases) {
    // Removes the file of the previous row, so that a null file really means a missing one.
    std::filesystem::remove(site / "VERSION");
    if (c.file) site.write("VERSION", c.file);
    json pkg = json::object();
    if (c.package_version) pkg["version"] = c.package_version;
    EXPECT_EQ(read_site_version(site.path(), pkg, c.prefer_file), c.want) << (c.file ? c.file : "(none)");
  }
}

TEST_F(ThemeDetect, PackageNameIsCaseSensitive) {
  site.write("package.json", R"({"name":"fenwa"})");
  EXPECT_EQ(detect()->found_by, "package name");
  site.write("package.json", R"({"name":"Fenwa"})");
  EXPECT_FALSE(detect());
}

TEST_F(ThemeDetect, SpecialFilesCountAsMissingAndTheRootIsConfined) {
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
  // check the file type would hang here.
  ASSERT_EQ(::mkfifo((site / "package.json").c_str(), 0600), 0);
  site.mkdir("scripts");
  ASSERT_EQ(::mkfifo((site / "scripts/update.mjs").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((site / "VERSION").c_str(), 0600), 0);
  EXPECT_FALSE(detect());
  EXPECT_EQ(detect("fenwa")->version, "0.0.0");

  testing::TempDir outside;
  auto r = run_command("theme_detect", {{"root", outside.path().string()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "That location is outside the open project.");
}

TEST(ThemeScript, ConstantsAndNames) {
  EXPECT_EQ(read_script_constant("const PRODUCTS = 'x'; const PRODUCT='y'", "PRODUCT"), "y");
  EXPECT_EQ(read_script_constant("const PRODUCT = ''", "PRODUCT"), "");
  EXPECT_FALSE(read_script_constant("const PRODUCT = 'x", "PRODUCT"));
  EXPECT_FALSE(read_script_constant("const PRODUCT", "PRODUCT"));
  // The braces nested in the template do not end it, escapes stay as written, and the unterminated
  // "f ends the list while the three entries before it are kept.
  EXPECT_EQ(read_script_list("const USER_PATHS = [`a${ {b:'}'} }c`, 'd\\'e', 'g', \"f\n]", "USER_PATHS"),
            (std::vector<std::string>{"a${ {b:'}'} }c", "d\\'e", "g"}));
  EXPECT_EQ(theme_display_name("@scope/my-cool_theme"), "My cool theme");
  EXPECT_EQ(theme_display_name("ßtheme"), "SStheme");
  EXPECT_EQ(theme_display_name("-_"), "");
  EXPECT_FALSE(read_update_script("const x = `VERSION`").mentions_version);
}

}  // namespace
}  // namespace wexa
