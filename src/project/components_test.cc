/*
 * Scans temporary sites and checks which components are found, in what order and with what
 * properties. Most tests call set_open_project first, because a root outside the open project is
 * refused. The process-wide count of opened component files shows what a scan read, so tests
 * compare it before and after a call and not with a fixed number. The last two tests scan real npm
 * packages, to try the parser on code not written for it.
 */
#include "project/components.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shell/text_helpers.h"
#include "tests/support/npm_fixtures.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;
using std::nullopt;

std::vector<std::string> names(const std::vector<ComponentInfo>& found) {
  std::vector<std::string> out;
  for (const auto& c : found) out.push_back(c.name);
  return out;
}

// Scans with `site` as the open project; the answer's names, or "error: <sentence>".
std::vector<std::string> scan_names(const TempDir& site, std::optional<std::string> dir = nullopt) {
  auto found = scan_components(site.path().string(), dir);
  if (!found) return {"error: " + found.error()};
  return names(*found);
}

// Returns a pointer into the caller's vector, so that vector must stay alive and unchanged while
// the pointer is used. With equal names the first wins, and null means there is none.
const ComponentInfo* by_name(const std::vector<ComponentInfo>& found, std::string_view name) {
  for (const auto& c : found)
    if (c.name == name) return &c;
  return nullptr;
}

TEST(ScanComponents, RefusesBadFoldersAndReadsNothing) {
  TempDir site;
  site.write("x/A.astro", "<p/>");
  site.write("b/B.astro", "<p/>");
  set_open_project(site.path(), site.path());
  auto opened = component_files_opened();
  // The site does hold b/B.astro, so a path tidied up to `b` would find a component; `a/../b` and
  // `./b` have to be refused as written.
  for (const char* bad : {"../x", "a/../b", "c:/x", "./b"})
    EXPECT_EQ(scan_names(site, bad), std::vector<std::string>{"error: invalid components directory"}) << bad;
  // An equal count shows that the refusals came before any component file was opened.
  EXPECT_EQ(component_files_opened(), opened);

  TempDir elsewhere;
  // The folder exists, but another one is open as the project, so the gate refuses it.
  auto outside = scan_components(elsewhere.path().string(), nullopt);
  EXPECT_EQ(outside.error(), "That location is outside the open project.");
  // A missing project root is an error, unlike a missing components folder, which gives an empty
  // list.
  EXPECT_EQ(scan_components((site / "gone").string(), nullopt).error(), "No such file or directory (os error 2)");
}

// A site cloned from elsewhere may hold links leading out of it: what lies there is not the
// site's, and neither its names, props nor paths reach the UI.
TEST(ScanComponents, LinksLeadingOutOfTheProjectAreNoComponents) {
  TempDir site, outside;
  outside.write("Secret.astro", "---\nconst { token } = Astro.props;\n---\n<p/>");
  outside.write("deep/Hidden.tsx", "export default function Hidden({ key }) { return null; }");
  site.write("src/components/Card.astro", "<p/>");
  site.write("src/real/Kept.astro", "<p/>");
  fs::create_directory_symlink(outside / "deep", site / "src/components/out");
  fs::create_symlink(outside / "Secret.astro", site / "src/components/Secret.astro");
  // This link stays within the project, so it is followed and Kept is found through it. The two
  // links above lead out, and neither Hidden nor Secret may appear.
  fs::create_directory_symlink(site / "src/real", site / "src/components/inside");
  set_open_project(site.path(), site.path());
  EXPECT_EQ(scan_names(site), (std::vector<std::string>{"Card", "Kept"}));
  fs::create_directory_symlink(outside.path(), site / "linked");
  // Here the chosen folder is itself a link leading out. That gives an empty list and not an
  // error, just like a folder that is missing.
  EXPECT_EQ(scan_names(site, "linked"), std::vector<std::string>{});
}

TEST(ScanComponents, FolderChoiceAndWalkRules) {
  TempDir site;
  set_open_project(site.path(), site.path());
  EXPECT_EQ(scan_names(site), std::vector<std::string>{});  // no src/components: no components, no error

  site.write("src/components/button.astro", "<button><slot/></button>");
  site.write("src/components/Alert.tsx", "export default function Alert({ kind }) { return null; }");
  // The extension is matched without regard to case, so this counts as an astro file.
  site.write("src/components/Card.ASTRO", "<div/>");
  site.write("src/components/notes.md", "# not a component");
  // Names with a leading dot are passed over, both for files, as here, and for folders, as in the
  // next line.
  site.write("src/components/.Hidden.astro", "");
  site.write("src/components/.cache/X.astro", "");
  site.write("src/components/dist/Built.astro", "");
  site.write("src/components/node_modules/Dep.astro", "");
  // Differs from the skipped `dist` by case alone, so it is walked, and the file three levels down
  // is found.
  site.write("src/components/Dist/deep/er/Kept.jsx", "");
  site.write("src/components/-_.astro", "");  // no name can be made
  site.write("src/components/noext", "");
  // An absent, an empty and a blank folder text all choose src/components. The expected "Button"
  // comes from button.astro, so the name gets a capital that the file lacks.
  for (std::optional<std::string> dir : {std::optional<std::string>(), std::optional<std::string>(""),
                                         std::optional<std::string>("   ")})
    EXPECT_EQ(scan_names(site, dir), (std::vector<std::string>{"Alert", "Button", "Card", "Kept"}));

  site.write("ui/widgets/Dial.astro", "");
  // The blanks around the folder text are trimmed before it is joined to the root.
  EXPECT_EQ(scan_names(site, " ui/widgets "), std::vector<std::string>{"Dial"});
  // A backslash works as a separator too.
  EXPECT_EQ(scan_names(site, "ui\\widgets"), std::vector<std::string>{"Dial"});
  site.write("not-a-folder", "");
  // A plain file in the folder's place gives no components and no error.
  EXPECT_EQ(scan_names(site, "not-a-folder"), std::vector<std::string>{});
}

TEST(ScanComponents, SortsByLowerCasedNameKeepingWalkOrderForTies) {
  TempDir site;
  set_open_project(site.path(), site.path());
  // This file and the next have the same lower-cased name, so they tie, and they sit in two
  // folders so that both can exist on any file system.
  site.write("src/components/a/card.astro", "");
  site.write("src/components/b/Card.astro", "");
  site.write("src/components/CardGrid.astro", "");
  site.write("src/components/Éclair.astro", "");
  site.write("src/components/zeta.astro", "");
  auto found = scan_components(site.path().string(), nullopt);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 5u);
  // Compared in lower case, so the test does not depend on which of the two folders is listed
  // first.
  EXPECT_EQ(unicode_lower((*found)[0].name), "card");
  EXPECT_EQ(unicode_lower((*found)[1].name), "card");
  // "card" is a prefix of "cardgrid", and the shorter key sorts first.
  EXPECT_EQ((*found)[2].name, "CardGrid");
  EXPECT_EQ((*found)[3].name, "Zeta");
  EXPECT_EQ((*found)[4].name, "Éclair");  // "é" sorts after ASCII by its bytes
}

TEST(ScanComponents, SizeCapUsesTheListedSize) {
  TempDir site;
  set_open_project(site.path(), site.path());
  std::string text = "<slot/>";
  // The padding counts the text already there: 7 characters and cap - 7 blanks make exactly the
  // cap, which still fits. The next file is one byte longer and is left out.
  site.write("src/components/Fits.astro", text + std::string(kComponentFileCap - text.size(), ' '));
  site.write("src/components/TooBig.astro", text + std::string(kComponentFileCap + 1 - text.size(), ' '));
  EXPECT_EQ(scan_names(site), std::vector<std::string>{"Fits"});
}

TEST(ScanComponents, UnchangedFilesComeFromTheCache) {
  TempDir site;
  set_open_project(site.path(), site.path());
  auto a = site.write("src/components/A.astro", "---\ninterface Props {\n  title: string;\n}\n---\n");
  site.write("src/components/B.astro", "<p/>");
  site.write("src/components/C.tsx", "export const C = ({ x }) => null;");

  auto before = component_files_opened();
  auto first = scan_components(site.path().string(), nullopt);
  ASSERT_TRUE(first);
  // Nothing is cached yet for these new paths, so each of the three files is opened once.
  EXPECT_EQ(component_files_opened() - before, 3u);

  before = component_files_opened();
  auto second = scan_components(site.path().string(), nullopt);
  // The second scan opens nothing, and the answer must still equal the first.
  EXPECT_EQ(component_files_opened(), before);
  EXPECT_EQ(*second, *first);

  // Touching one file re-reads that file alone.
  site.write("src/components/A.astro", "---\ninterface Props {\n  heading: string;\n}\n---\n");
  // The time is moved five seconds on because the rewrite could fall in the same millisecond as
  // the first write, and the cache would then take the file for unchanged.
  auto later = fs::last_write_time(a) + std::chrono::seconds(5);
  fs::last_write_time(a, later);
  before = component_files_opened();
  auto third = scan_components(site.path().string(), nullopt);
  EXPECT_EQ(component_files_opened() - before, 1u);
  ASSERT_TRUE(third);
  const auto* changed = by_name(*third, "A");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->modified_ms, by_name(*first, "A")->modified_ms);
  // The new property name shows that the record was parsed from the new text, not just given a new
  // time.
  EXPECT_EQ(changed->props.at(0).name, "heading");
  EXPECT_EQ(*by_name(*third, "B"), *by_name(*first, "B"));
}

TEST(ScanComponents, FifosAreNeverOpened) {
  TempDir site;
  set_open_project(site.path(), site.path());
  site.write("src/components/Real.astro", "<p/>");
  // Opening a pipe for reading waits until someone opens it for writing, so a scan that opened
  // this one would hang. Its name has a component's extension, so only the kind of file can rule
  // it out.
  ASSERT_EQ(::mkfifo((site / "src/components/Pipe.astro").c_str(), 0600), 0);
  // The same trap for the reader of the path aliases, which looks for this file in the project
  // root.
  ASSERT_EQ(::mkfifo((site / "tsconfig.json").c_str(), 0600), 0);
  EXPECT_EQ(scan_names(site), std::vector<std::string>{"Real"});
}

TEST(ScanComponents, LinkToItsOwnParentEnds) {
  TempDir site;
  set_open_project(site.path(), site.path());
  site.write("src/components/ui/Button.astro", "");
  // Points to a folder that the walk is still inside, so it is not entered.
  fs::create_directory_symlink(site / "src/components", site / "src/components/ui/up");
  // src itself is not on the path, since the walk began below it, so this link is entered once
  // before the components folder stops it. Button must therefore appear only once.
  fs::create_directory_symlink(site / "src", site / "src/components/ui/src");
  // The target does not exist, so the entry has no status, although its name looks like a
  // component.
  fs::create_directory_symlink(site / "nowhere", site / "src/components/Gone.astro");
  // Through the link to src the walk meets the components folder again: on the path, so not walked.
  EXPECT_EQ(scan_names(site), std::vector<std::string>{"Button"});
}

TEST(ScanComponents, AcceleratorTheme) {
  TempDir work;
  auto site = testing::unpack_npm_pack("astro-accelerator", work / "accelerator");
  ASSERT_TRUE(site) << site.error();
  set_open_project(*site, *site);
  auto found = scan_components(site->string(), "src/themes/accelerator/components");
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 20u);
  // Strictly less, so this checks the order and also that no two names are equal in lower case.
  for (std::size_t i = 1; i < found->size(); ++i)
    EXPECT_LT(unicode_lower((*found)[i - 1].name), unicode_lower((*found)[i].name));

  const auto* crumbs = by_name(*found, "Breadcrumbs");
  ASSERT_TRUE(crumbs);
  EXPECT_EQ(crumbs->framework, "astro");
  // Its tsconfig.json has a // line and a trailing comma, so no aliases: plain relative paths.
  EXPECT_EQ(crumbs->import_path, "src/themes/accelerator/components/Breadcrumbs.astro");
  EXPECT_EQ(crumbs->file_path, (*site / "src/themes/accelerator/components/Breadcrumbs.astro").string());
  // The comparison covers the order of the properties as well. The `?` after ariaCurrent belongs
  // to the type's text; what marks breadcrumbs as optional is the `true` in its own entry.
  EXPECT_EQ(crumbs->props,
            (std::vector<ComponentProp>{
                {"lang", "string", false, nullopt},
                {"frontmatter", "Frontmatter", false, nullopt},
                {"headings", "{ depth: number; slug: string; text: string; }[]", false, nullopt},
                {"breadcrumbs", "{ url: string; title: string; ariaCurrent?: string; }[] | null", true, nullopt},
            }));
  EXPECT_TRUE(by_name(*found, "Footer")->accepts_children);
  EXPECT_FALSE(crumbs->accepts_children);
  // Confirms why the import path above is a plain relative one: this tsconfig.json gives no
  // aliases.
  EXPECT_EQ(read_tsconfig_aliases(*site), std::vector<PathAlias>{});
}

TEST(ScanComponents, StarlightUserComponents) {
  TempDir site;
  fs::copy(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures/starlight-site", site.path(), fs::copy_options::recursive);
  TempDir work;
  auto starlight = testing::unpack_npm_pack("@astrojs/starlight", work.path());
  ASSERT_TRUE(starlight) << starlight.error();
  // Copied into the default components folder, so the scan needs no folder argument.
  fs::copy(*starlight / "user-components", site / "src/components", fs::copy_options::recursive);
  set_open_project(site.path(), site.path());

  auto found = scan_components(site.path().string(), nullopt);
  ASSERT_TRUE(found) << found.error();
  auto list = names(*found);
  auto card = std::find(list.begin(), list.end(), "Card");
  ASSERT_NE(card, list.end());
  // Nothing may sort between "card" and "cardgrid", so the two must be neighbours.
  EXPECT_EQ(*(card + 1), "CardGrid");

  const auto* c = by_name(*found, "Card");
  EXPECT_EQ(c->props, (std::vector<ComponentProp>{{"icon", "StarlightIcon", true, nullopt},
                                                  {"title", "string", false, nullopt}}));
  EXPECT_TRUE(c->accepts_children);
  EXPECT_EQ(c->import_path, "src/components/Card.astro");

  const auto* aside = by_name(*found, "Aside");
  // Stops the test here if the count is wrong, before the loops below look at each property.
  ASSERT_EQ(aside->props.size(), 3u);
  for (const auto& p : aside->props) EXPECT_TRUE(p.optional) << p.name;
  std::vector<std::string> aside_names;
  for (const auto& p : aside->props) aside_names.push_back(p.name);
  EXPECT_EQ(aside_names, (std::vector<std::string>{"type", "title", "icon"}));

  // `type Props = …` has no braces: the first '{' after it opens the destructuring.
  EXPECT_EQ(by_name(*found, "Badge")->props,
            (std::vector<ComponentProp>{{"class", "customClass", false, nullopt}}));
}

}  // namespace
}  // namespace wexa
