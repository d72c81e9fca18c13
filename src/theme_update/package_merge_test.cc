/*
 * Checks which of the user's dependencies return to the new package.json, and compares the
 * resulting text byte by byte. The exact comparison matters because everything outside a rewritten
 * section has to keep the release's layout. The cases cover choosing the names, sections that
 * cannot be rewritten, appending a missing section, and invalid JSON.
 */
#include "theme_update/package_merge.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

using Names = std::vector<std::string>;

// One section is spread over lines and the other written on one, so a rewritten section is easy to
// tell from an untouched one.
const std::string kFresh =
    "{\n"
    "  \"name\": \"theme\",\n"
    "  \"version\": \"2.0.0\",\n"
    "  \"dependencies\": {\n"
    "    \"astro\": \"^5.0.0\",\n"
    "    \"zod\": \"3\"\n"
    "  },\n"
    "  \"devDependencies\": { \"prettier\": \"3\" }\n"
    "}\n";

// Each name that stays out has its own reason: astro and prettier are in the new release, old-dep
// and moved in the base, odd and num are not strings, and the peer and optional sections are not
// restored.
TEST(PackageMerge, OwnDependenciesComeBackSortedAndOnlyThose) {
  const std::string site =
      R"({"name":"mine","dependencies":{"astro":"^4.0.0","mdx-plugin":"1.2","old-dep":"1","moved":"2","prettier":"3"},)"
      R"("devDependencies":{"zz-tool":"0.1","aaa":"9","odd":{"v":1},"num":3},)"
      R"("peerDependencies":{"peer-own":"1"},"optionalDependencies":{"opt-own":"1"}})";
  // moved is a development dependency here but a normal one on the site, which shows that names
  // are compared across sections.
  const std::string base = R"({"dependencies":{"astro":"^4.0.0","old-dep":"1"},"devDependencies":{"moved":"2"}})";
  auto r = merge_package_json(site, std::string_view(base), kFresh);
  // Sorted within each section, not overall, so mdx-plugin comes before aaa.
  EXPECT_EQ(r.deps_kept, (Names{"mdx-plugin", "aaa", "zz-tool"}));
  EXPECT_EQ(r.text,
            "{\n"
            "  \"name\": \"theme\",\n"
            "  \"version\": \"2.0.0\",\n"
            "  \"dependencies\": {\n"
            "    \"astro\": \"^5.0.0\",\n"  // the theme's version comes back
            "    \"mdx-plugin\": \"1.2\",\n"
            "    \"zod\": \"3\"\n"
            "  },\n"
            "  \"devDependencies\": {\n"
            "    \"aaa\": \"9\",\n"
            "    \"prettier\": \"3\",\n"
            "    \"zz-tool\": \"0.1\"\n"
            "  }\n"
            "}\n");

  // Without a usable base, a dependency the release dropped looks like the user's own.
  for (std::optional<std::string_view> no_base : {std::optional<std::string_view>(), std::optional<std::string_view>("{")}) {
    // A base of "{" does not parse and must give the same result as none, so moved and old-dep
    // return too.
    auto without = merge_package_json(site, no_base, kFresh);
    EXPECT_EQ(without.deps_kept, (Names{"mdx-plugin", "moved", "old-dep", "aaa", "zz-tool"}));
  }
}

// Re-rendering devDependencies would lose the object under x, so own-dev is neither written nor
// reported. The other section is still handled.
TEST(PackageMerge, ANonStringMemberBlocksItsSection) {
  const std::string fresh = "{\n  \"dependencies\": {\"a\": \"1\"},\n  \"devDependencies\": {\"x\": {\"y\": 1}}\n}";
  auto r = merge_package_json(R"({"dependencies":{"own":"1"},"devDependencies":{"own-dev":"1"}})", std::nullopt, fresh);
  EXPECT_EQ(r.deps_kept, Names{"own"});
  EXPECT_EQ(r.text,
            "{\n  \"dependencies\": {\n    \"a\": \"1\",\n    \"own\": \"1\"\n  },\n"
            "  \"devDependencies\": {\"x\": {\"y\": 1}}\n}");
}

TEST(PackageMerge, MissingSectionIsAppendedWithTheFilesUnitAndEnding) {
  const std::string site = R"({"devDependencies":{"tool":"1"}})";
  // The tab before "name" becomes the unit, and both newlines at the end survive.
  auto tabs = merge_package_json(site, std::nullopt, "{\n\t\"name\": \"t\"\n}\n\n");
  EXPECT_EQ(tabs.text, "{\n\t\"name\": \"t\",\n\t\"devDependencies\": {\n\t\t\"tool\": \"1\"\n\t}\n}\n\n");
  EXPECT_EQ(tabs.deps_kept, Names{"tool"});

  // Nothing to take an indent from, so two spaces are used, and no comma follows the opening
  // brace.
  auto empty_root = merge_package_json(site, std::nullopt, "{}");
  EXPECT_EQ(empty_root.text, "{\n  \"devDependencies\": {\n    \"tool\": \"1\"\n  }\n}");

  // A key that only looks like the section inside a nested object is not it.
  auto nested = merge_package_json(site, std::nullopt, "{\"x\": {\"devDependencies\": {}}}");
  EXPECT_EQ(nested.text, "{\"x\": {\"devDependencies\": {}},\n  \"devDependencies\": {\n    \"tool\": \"1\"\n  }\n}");

  // The quote and the backslash are unescaped by parsing and must be escaped again on writing,
  // while é stays a plain letter.
  auto escaped = merge_package_json(R"({"dependencies":{"é\"q":"1\\2"}})", std::nullopt, "{}");
  EXPECT_EQ(escaped.text, "{\n  \"dependencies\": {\n    \"é\\\"q\": \"1\\\\2\"\n  }\n}");
}

TEST(PackageMerge, InvalidJsonOnEitherSideTakesTheNewText) {
  // First the site's text is broken, then the release's; even an invalid release text comes back
  // unchanged.
  for (auto [site, fresh] : {std::pair<std::string, std::string>{"{", kFresh},
                             {R"({"dependencies":{"own":"1"}})", "{\"dependencies\": {"}}) {
    auto r = merge_package_json(site, std::nullopt, fresh);
    EXPECT_EQ(r.text, fresh);
    EXPECT_TRUE(r.deps_kept.empty());
  }
}

}  // namespace
}  // namespace wexa
