#include "links/page_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "links/rewrite_links.h"
#include "links/scan_links.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

TEST(PageAddresses, KeysAndWrittenForms) {
  const std::pair<const char*, const char*> keys[] = {
      {"/guides/sidebar/", "/guides/sidebar"}, {"/Guides//Sidebar#intro", "/guides/sidebar"},
      {"/reference/configuration/?x=1#editlink", "/reference/configuration"}, {"/", "/"}, {"", "/"},
      {"/de/guides/%C3%BCber/", "/de/guides/über"},
  };
  for (const auto& [address, key] : keys) EXPECT_EQ(page_address_key(address), key) << address;
  EXPECT_EQ(site_address_text("/guides/custom-pages/", true), "/guides/custom-pages/");
  EXPECT_EQ(site_address_text("guides/custom-pages", false), "/guides/custom-pages");
  EXPECT_EQ(site_address_text("/", true), "/");
  EXPECT_FALSE(page_addresses_from(std::vector<std::string>{"/a/"}, std::nullopt));
  EXPECT_FALSE(page_addresses_from(std::vector<std::string>{"/a/"}, std::vector<std::string>{}));
  EXPECT_FALSE(page_addresses_from(std::nullopt, std::nullopt).value().has_value());
}

// The documentation fixture as the app opens it: the vault is the site's content folder, and
// the docs collection gives each page its address without the collection's folder.
class DocsSite : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures/starlight-site", work_ / "site", fs::copy_options::recursive);
    vault_ = work_ / "site/src/content";
    set_open_project(vault_, std::nullopt);
  }

  fs::path docs(const char* rel) const { return vault_ / "docs" / rel; }

  const std::vector<std::string> addresses_{"/", "/guides/sidebar/", "/guides/pages/", "/reference/configuration/",
                                            "/manual-setup/", "/de/guides/pages/"};
  const std::vector<std::string> paths_{"docs/index.mdx", "docs/guides/sidebar.mdx", "docs/guides/pages.md",
                                        "docs/reference/configuration.md", "docs/manual-setup.md",
                                        "docs/de/guides/pages.md"};
  TempDir work_;
  fs::path vault_;
};

// The changed notes of a report, in name order (the walk's order is the file system's).
std::vector<std::string> changed(const ordered_json& report) {
  std::vector<std::string> out;
  for (const auto& path : report["changed"]) out.push_back(path.get<std::string>());
  std::sort(out.begin(), out.end());
  return out;
}

// Source -> (target, raw) of every link by address the scan reports.
std::multimap<std::string, std::pair<std::string, std::string>> site_links(const ordered_json& records) {
  std::multimap<std::string, std::pair<std::string, std::string>> out;
  for (const auto& r : records) {
    const auto raw = r["raw"].get<std::string>();
    if (raw.starts_with('/'))
      out.emplace(r["sourceRel"].get<std::string>(), std::pair{r["targetRel"].get<std::string>(), raw});
  }
  return out;
}

using Link = std::pair<std::string, std::string>;

// The (target, raw) of every link by address the scan reports in one note, in scan order.
std::vector<Link> site_links_from(const ordered_json& records, const char* source) {
  std::vector<Link> out;
  const auto links = site_links(records);
  for (auto [it, end] = links.equal_range(source); it != end; ++it) out.push_back(it->second);
  return out;
}

TEST_F(DocsSite, LinksByAddressResolveThroughThePagesAddresses) {
  auto pages = page_addresses_from(addresses_, paths_);
  ASSERT_TRUE(pages);
  auto got = scan_links(vault_.string(), *pages);
  ASSERT_TRUE(got) << got.error();
  auto of = [&](const char* source) { return site_links_from(*got, source); };
  EXPECT_EQ(of("docs/guides/pages.md"),
            (std::vector<Link>{{"docs/guides/sidebar.mdx", "/guides/sidebar/"},
                               {"docs/reference/configuration.md", "/reference/configuration/#editlink"},
                               {"docs/de/guides/pages.md", "/de/guides/pages/"}}));
  EXPECT_EQ(of("docs/guides/sidebar.mdx"),
            (std::vector<Link>{{"docs/guides/pages.md", "/guides/pages/"},
                               {"docs/reference/configuration.md", "/reference/configuration/#sidebar"},
                               {"docs/manual-setup.md", "/manual-setup#use-a-subpath"}}));
  EXPECT_EQ(of("docs/reference/configuration.md"),
            (std::vector<Link>{{"docs/guides/sidebar.mdx", "/guides/sidebar"},
                               {"docs/guides/pages.md", "/guides/pages/#custom-pages"}}));
  EXPECT_EQ(of("docs/de/guides/pages.md"),
            (std::vector<Link>{{"docs/guides/sidebar.mdx", "/guides/sidebar/"},
                               {"docs/guides/pages.md", "/guides/pages/#custom-pages"}}));

  // An address no page has is reported as a link that leads nowhere.
  std::ofstream(docs("guides/first.md"), std::ios::app) << "\nSee [gone](/guides/gone/).\n";
  got = scan_links(vault_.string(), *pages);
  ASSERT_TRUE(got);
  const auto after = site_links(*got);
  const auto gone = after.find("docs/guides/first.md");
  ASSERT_NE(gone, after.end());
  EXPECT_EQ(gone->second, (Link{"", "/guides/gone/"}));

  // Without learned addresses the path rule stands: from the content folder no address is a file.
  got = scan_links(vault_.string());
  ASSERT_TRUE(got);
  EXPECT_TRUE(site_links(*got).empty());
}

TEST_F(DocsSite, ARenameRewritesLinksToThePagesOldAddress) {
  const std::string pages_before = read_file(docs("guides/pages.md"));
  fs::rename(docs("manual-setup.md"), docs("manual-install.md"));
  auto report = rewrite_links(vault_.string(), "docs/manual-setup.md", "docs/manual-install.md",
                              AddressMoves{{"/manual-setup/"}, {"/manual-install/"}});
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(changed(*report), (std::vector<std::string>{docs("guides/sidebar.mdx").string()}));
  // The fragment is kept, and so is the missing trailing slash.
  EXPECT_NE(read_file(docs("guides/sidebar.mdx")).find("[manual setup](/manual-install#use-a-subpath)"), std::string::npos);

  fs::rename(docs("guides/pages.md"), docs("guides/custom-pages.md"));
  report = rewrite_links(vault_.string(), "docs/guides/pages.md", "docs/guides/custom-pages.md",
                         AddressMoves{{"/guides/pages/"}, {"/guides/custom-pages/"}});
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(changed(*report), (std::vector<std::string>{docs("de/guides/pages.md").string(),
                                                         docs("guides/sidebar.mdx").string(),
                                                         docs("reference/configuration.md").string()}));
  EXPECT_NE(read_file(docs("reference/configuration.md")).find("[custom pages](/guides/custom-pages/#custom-pages)"),
            std::string::npos);
  EXPECT_NE(read_file(docs("de/guides/pages.md")).find("(/guides/custom-pages/#custom-pages)"), std::string::npos);
  EXPECT_NE(read_file(docs("guides/sidebar.mdx")).find("[custom pages](/guides/custom-pages/)"), std::string::npos);
  // The German page has an address of its own, which the move of the English one leaves alone.
  EXPECT_EQ(read_file(docs("guides/custom-pages.md")), pages_before);

  // A page whose slug fixes its address keeps the links to it.
  std::ofstream(docs("guides/custom-pages.md"), std::ios::trunc) << "---\ntitle: Pages\nslug: guides/pages\n---\n";
  fs::rename(docs("guides/custom-pages.md"), docs("guides/elsewhere.md"));
  report = rewrite_links(vault_.string(), "docs/guides/custom-pages.md", "docs/guides/elsewhere.md",
                         AddressMoves{{"/guides/custom-pages/"}, {"/guides/elsewhere/"}});
  ASSERT_TRUE(report);
  EXPECT_EQ((*report)["changed"], ordered_json::array());
}

TEST_F(DocsSite, WithoutLearnedAddressesARenameKeepsThePathRule) {
  // From the content folder the path reads /docs/manual-setup, which no link is written to.
  fs::rename(docs("manual-setup.md"), docs("manual-install.md"));
  auto report = rewrite_links(vault_.string(), "docs/manual-setup.md", "docs/manual-install.md");
  ASSERT_TRUE(report);
  EXPECT_EQ((*report)["changed"], ordered_json::array());

  // A folder's notes move with their own pairs; a list of another length is refused.
  using Texts = std::vector<std::string>;
  EXPECT_FALSE(address_moves_from(Texts{"/a/"}, Texts{"/b/"}, std::nullopt, Texts{"x/a.md", "x/b.md"}));
  EXPECT_FALSE(address_moves_from(Texts{"/a/"}, std::nullopt, std::nullopt, Texts{"x/a.md"}));
  fs::rename(docs("guides"), docs("howto"));
  report = rewrite_folder_links(vault_.string(), "docs/guides", "docs/howto",
                                {"docs/guides/sidebar.mdx", "docs/guides/pages.md"},
                                AddressMoves{{"/guides/sidebar/", "/guides/pages/"}, {"/howto/sidebar/", "/howto/pages/"}});
  ASSERT_TRUE(report) << report.error();
  EXPECT_NE(read_file(docs("reference/configuration.md")).find("[sidebar](/howto/sidebar)"), std::string::npos);
  EXPECT_NE(read_file(docs("howto/sidebar.mdx")).find("[custom pages](/howto/pages/)"), std::string::npos);
}

// The fallback pages of a language without a translation, and links written in attributes: the
// German pages link English pages under /de/, which the theme serves where German has none, and
// components and elements name pages by address in their attributes.
TEST_F(DocsSite, FallbackAddressesAndAttributeLinksResolveAndFollowAMove) {
  using Texts = std::vector<std::string>;
  Texts addresses = addresses_, paths = paths_;
  const std::pair<const char*, const char*> more[] = {
      {"/guides/first/", "docs/guides/first.md"},
      {"/guides/components/", "docs/guides/components.mdx"},
      {"/de/getting-started/", "docs/de/getting-started.md"},
      {"/de/reference/configuration/", "docs/reference/configuration.md"},
      {"/de/guides/first/", "docs/guides/first.md"},
  };
  for (const auto& [address, path] : more) {
    addresses.emplace_back(address);
    paths.emplace_back(path);
  }
  auto pages = page_addresses_from(addresses, paths);
  ASSERT_TRUE(pages);
  auto got = scan_links(vault_.string(), *pages);
  ASSERT_TRUE(got) << got.error();
  auto of = [&](const char* source) { return site_links_from(*got, source); };
  EXPECT_EQ(of("docs/de/getting-started.md"),
            (std::vector<Link>{{"docs/reference/configuration.md", "/de/reference/configuration/#sidebar"},
                               {"docs/guides/first.md", "/de/guides/first/"}}));
  EXPECT_EQ(of("docs/guides/components.mdx"),
            (std::vector<Link>{{"docs/reference/configuration.md", "/reference/configuration/"},
                               {"docs/guides/first.md", "/guides/first/"},
                               {"docs/reference/configuration.md", "/reference/configuration/#editlink"},
                               {"docs/reference/configuration.md", "/reference/configuration/#sidebar"}}));
  // A value in an attribute that no page has is a link that leads nowhere, as in Markdown.
  std::ofstream(docs("guides/components.mdx"), std::ios::app) << "\n<LinkCard title=\"Gone\" href='/guides/gone/' />\n";
  got = scan_links(vault_.string(), *pages);
  ASSERT_TRUE(got);
  ASSERT_EQ(of("docs/guides/components.mdx").size(), 5u);
  EXPECT_EQ(of("docs/guides/components.mdx").back(), (Link{"", "/guides/gone/"}));
  const auto records = *got;
  const auto gone = std::find_if(records.begin(), records.end(), [](const auto& r) { return r["raw"] == "/guides/gone/"; });
  ASSERT_NE(gone, records.end());
  EXPECT_EQ((*gone)["resolved"], false);
  EXPECT_EQ((*gone)["line"], 20);

  // A rename takes the page's address under the fallback language along, and the attributes.
  fs::rename(docs("reference/configuration.md"), docs("reference/options.md"));
  auto report = rewrite_links(vault_.string(), "docs/reference/configuration.md", "docs/reference/options.md",
                              AddressMoves{{"/reference/configuration/", "/de/reference/configuration/"},
                                           {"/reference/options/", "/de/reference/options/"},
                                           {0, 0}});
  ASSERT_TRUE(report) << report.error();
  const std::string german = read_file(docs("de/getting-started.md"));
  EXPECT_NE(german.find("[Konfiguration](/de/reference/options/#sidebar)"), std::string::npos) << german;
  const std::string components = read_file(docs("guides/components.mdx"));
  EXPECT_NE(components.find("<LinkCard title=\"Configuration reference\" href=\"/reference/options/\" />"), std::string::npos);
  EXPECT_NE(components.find("\thref=\"/reference/options/#editlink\"\n"), std::string::npos) << components;
  EXPECT_NE(components.find("<a href=\"/reference/options/#sidebar\">"), std::string::npos);
  EXPECT_EQ(components.find("/reference/configuration"), std::string::npos);

  // A move takes the links in attributes and in front-matter values along.
  fs::rename(docs("guides/first.md"), docs("reference/first.md"));
  report = rewrite_links(vault_.string(), "docs/guides/first.md", "docs/reference/first.md",
                         AddressMoves{{"/guides/first/", "/de/guides/first/"}, {"/reference/first/", "/de/reference/first/"}, {0, 0}});
  ASSERT_TRUE(report) << report.error();
  EXPECT_NE(read_file(docs("de/getting-started.md")).find("[erste Leitfaden](/de/reference/first/)"), std::string::npos);
  EXPECT_NE(read_file(docs("guides/components.mdx")).find("<LinkButton href=\"/reference/first/\">"), std::string::npos);
  EXPECT_NE(read_file(docs("index.mdx")).find("      link: /reference/first/\n"), std::string::npos);
  // The German home page's own address is no fallback of the moved page, and stays.
  EXPECT_EQ(read_file(docs("de/index.mdx")).find("/reference/first"), std::string::npos);

  // A folder's notes move with their pairs, each naming its note.
  fs::rename(docs("reference"), docs("ref"));
  const Texts notes{"docs/reference/options.md", "docs/reference/first.md"};
  auto moved = address_moves_from(Texts{"/reference/options/", "/de/reference/options/", "/reference/first/", "/de/reference/first/"},
                                  Texts{"/ref/options/", "/de/ref/options/", "/ref/first/", "/de/ref/first/"},
                                  Texts{notes[0], notes[0], notes[1], notes[1]}, notes);
  ASSERT_TRUE(moved) << moved.error();
  report = rewrite_folder_links(vault_.string(), "docs/reference", "docs/ref", notes, *moved);
  ASSERT_TRUE(report) << report.error();
  EXPECT_NE(read_file(docs("de/getting-started.md")).find("(/de/ref/options/#sidebar) nennt jede Option, und der\n[erste Leitfaden](/de/ref/first/)"),
            std::string::npos);

  // A pair naming a note that does not move is refused.
  EXPECT_FALSE(address_moves_from(Texts{"/a/"}, Texts{"/b/"}, Texts{"docs/other.md"}, Texts{"docs/a.md"}));
  auto owned = address_moves_from(Texts{"/a/", "/de/a/"}, Texts{"/b/", "/de/b/"}, Texts{"./docs/a.md", "docs/a.md"},
                                  Texts{"docs/a.md"});
  ASSERT_TRUE(owned);
  EXPECT_EQ((*owned)->owners, (std::vector<std::size_t>{0, 0}));
}

}  // namespace
}  // namespace wexa
