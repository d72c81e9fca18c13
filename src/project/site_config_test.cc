/*
 * Tests the marker code at two levels. The SiteConfigValues cases call the string functions
 * directly with small tables of lines, while the SiteConfig fixture opens a temporary vault and
 * runs the commands on files in it. Many file tests start from one marked sample, and two of them
 * repeat their checks with other line endings. Files get an old modification time when written, so
 * a test can tell an untouched file from one rewritten with equal bytes. The last tests cover
 * parallel patches, the watcher and the choice of configuration file.
 */
#include "project/site_config.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/watcher.h"

namespace wexa {
namespace {

using testing::read_file;
using testing::TempDir;
namespace fs = std::filesystem;

std::string fixture_text() {
  return read_file(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures/site-marked/src/config.ts");
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The position moves past the inserted text, so replacing "\n" by "\r\n" does not find the line
  // feed it has just written and loop for good.
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

// The fixture as written, with CRLF line ends, and without its final line feed.
std::vector<std::pair<std::string, std::string>> fixture_copies() {
  auto lf = fixture_text();
  auto no_final = lf.substr(0, lf.size() - 1);
  return {{"LF", lf}, {"CRLF", replace_all(lf, "\n", "\r\n")}, {"no final LF", no_final}};
}

std::string listing(const std::vector<ConfigValue>& values) {
  std::string out;
  for (const auto& v : values)
    out += fmt::format("{} {} [{}] {} {}\n", v.key, v.literal.kind, v.literal.value, v.literal.quote_style,
                       v.placement);
  return out;
}

std::int64_t mtime_ns(const fs::path& p) {
  // Zeroed, so a failed stat gives time 0 and not leftover stack bytes.
  struct stat st{};
  ::stat(p.c_str(), &st);
  return std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// An old modification time, so that any rewrite shows.
void age(const fs::path& p) {
  timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

class SiteConfig : public ::testing::Test {
 protected:
  // The commands resolve paths against the open project, so it must be set before any of them
  // runs; files outside vault_ are then refused.
  void SetUp() override { set_open_project(vault_.path(), std::nullopt); }

  fs::path config(const std::string& text, const std::string& rel = "src/config.ts") {
    auto p = vault_.write(rel, text);
    age(p);
    return p;
  }

  Result patch(const fs::path& p, std::string_view key, std::string_view value, std::string_view kind) {
    return patch_site_config(p.string(), key, value, kind);
  }

  TempDir vault_;
};

// The refused strings differ in why they fail: 'a'b' has an unescaped quote inside, 'a\' escapes
// its last quote, "a' mixes the two styles, and a lone ' is too short. In the accepted
// double-quoted one, \x is no known escape and keeps its backslash.
TEST(SiteConfigValues, ClassifiesOnlyPlainLiterals) {
  const struct { const char* text; std::optional<ConfigLiteral> want; } cases[] = {
      {"true", ConfigLiteral{"bool", "true", "none"}},
      {"1.", ConfigLiteral{"number", "1.", "none"}},
      {".5", ConfigLiteral{"number", ".5", "none"}},
      {"-3", ConfigLiteral{"number", "-3", "none"}},
      {"+7", ConfigLiteral{"number", "+7", "none"}},
      {"1.2.3", std::nullopt}, {"1e3", std::nullopt}, {"0x10", std::nullopt}, {"-", std::nullopt},
      {".", std::nullopt}, {"True", std::nullopt},
      {R"('it\'s')", ConfigLiteral{"string", "it's", "single"}},
      {R"("a\"b\\c\nd\te\x")", ConfigLiteral{"string", "a\"b\\c\nd\te\\x", "double"}},
      {R"("")", ConfigLiteral{"string", "", "double"}},
      {R"('a'b')", std::nullopt}, {R"('a\')", std::nullopt}, {R"("a')", std::nullopt}, {"'", std::nullopt},
      {"`t`", std::nullopt}, {"SITE", std::nullopt}, {"[1]", std::nullopt}, {"5 as const", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_config_value(c.text), c.want) << c.text;
}

// The url line has "//" both inside its string and before its comment; the value must come out
// whole. "10,," fails because a single comma is allowed.
TEST(SiteConfigValues, ValueLinesAndTheirLiterals) {
  const struct { const char* line; std::optional<std::string> value; } cases[] = {
      {"  title: 'x', // note", "x"},
      {"  count: 10,\r", "10"},
      {"  'quoted': 1,", std::nullopt},
      {"  a.b[0]_c: 2", "2"},
      {"  url: \"http://a.test\" // [CONFIG:U]", "http://a.test"},
      {"  no colon here", std::nullopt},
      {"  : 3", std::nullopt},
      {"  n: 10,,", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_value_line(c.line);
    EXPECT_EQ(got ? std::optional(got->value) : std::nullopt, c.value) << c.line;
  }
  EXPECT_TRUE(has_inline_marker("  u: 'http://x', // [CONFIG:U]", "U"));
  // The marker text is there but no "//" comes before it, so it does not count.
  EXPECT_FALSE(has_inline_marker("  u: 1, [CONFIG:U]", "U"));
  EXPECT_FALSE(has_inline_marker("  u: 1, // [CONFIG:UU]", "U"));
}

// In "\tn:\t10 ,, \r\r" just the two digits may change: the tabs, both commas, the blanks and both
// CRs have to come through.
TEST(SiteConfigValues, ReplacingKeepsEveryByteButTheLiteral) {
  const struct { const char* line; const char* literal; std::optional<std::string> want; } cases[] = {
      {"  title: 'Old',   // [CONFIG:T] x\r", "'New'", "  title: 'New',   // [CONFIG:T] x\r"},
      {"\tn:\t10 ,, \r\r", "12", "\tn:\t12 ,, \r\r"},
      {"  on: true", "false", "  on: false"},
      {"  s: \"a\\\"b\", // c", "\"z\"", "  s: \"z\", // c"},
      {"  n: -1.5,", "2", "  n: 2,"},
      {"  n: SITE,", "2", std::nullopt},
      {"  n:", "2", std::nullopt},
      {"  n 2", "2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(replace_literal_in_line(c.line, c.literal), c.want) << c.line;
}

TEST(SiteConfigValues, ScanListsTheMarkedLiteralsOnly) {
  const std::string want =
      "SITE_TITLE string [My Site] single inline\n"
      "POSTS_PER_PAGE number [10] none above\n"
      "LANG string [de] double above\n"  // the first place, the second value
      "HOMEPAGE string [https://example.com/start] double inline\n"
      "SHOW_DRAFTS bool [false] none above\n"
      "DESCRIPTION string [A small site] double inline\n"
      "RATIO number [-1.5] none inline\n";
  // One expected listing for all copies: neither a CR nor a missing final line feed may leak into
  // a value.
  for (const auto& [name, text] : fixture_copies()) EXPECT_EQ(listing(scan_config_markers(text)), want) << name;
}

TEST_F(SiteConfig, ScanCommandAnswersRecordsInKeyOrder) {
  auto p = config(fixture_text());
  auto got = scan_site_config(p.string());
  ASSERT_TRUE(got) << got.error();
  // Comparing the dumped text also fixes the order of the keys, which ordered_json keeps as
  // inserted.
  EXPECT_EQ(got->at(0).dump(),
            R"({"key":"SITE_TITLE","valueKind":"string","value":"My Site","quoteStyle":"single","placement":"inline"})");
  EXPECT_EQ(got->size(), 7u);
}

TEST_F(SiteConfig, PatchWritesTheEscapedLiteralAndNothingElse) {
  // Holds a double quote and a line feed, the two characters that would break a double-quoted
  // literal if written raw.
  const std::string sent = "say \"hi\"\nnow";
  for (const auto& [name, text] : fixture_copies()) {
    auto p = config(text);
    ASSERT_EQ(patch(p, "DESCRIPTION", sent, "string"), Result(nullptr)) << name;
    EXPECT_EQ(read_file(p), replace_all(text, R"("A small site")", R"("say \"hi\"\nnow")")) << name;
    auto rescanned = scan_config_markers(read_file(p));
    // Entry 5 is DESCRIPTION in the listing order; reading it back shows that encoding and
    // decoding undo each other.
    EXPECT_EQ(rescanned[5].literal.value, sent) << name;

    ASSERT_EQ(patch(p, "SITE_TITLE", "Bob's", "string"), Result(nullptr));
    ASSERT_EQ(patch(p, "POSTS_PER_PAGE", "12", "number"), Result(nullptr));
    ASSERT_EQ(patch(p, "SHOW_DRAFTS", "true", "bool"), Result(nullptr));
    // The expected text is built from the untouched copy by plain replacement, so a stray change
    // on any other line makes the comparison fail.
    auto after = replace_all(replace_all(replace_all(replace_all(text, R"("A small site")", R"("say \"hi\"\nnow")"),
                                                     "'My Site'", R"('Bob\'s')"),
                                         "postsPerPage: 10,", "postsPerPage: 12,"),
                             "showDrafts: false", "showDrafts: true");
    EXPECT_EQ(read_file(p), after) << name;

    // The same value again writes nothing.
    age(p);
    auto before = mtime_ns(p);
    ASSERT_EQ(patch(p, "POSTS_PER_PAGE", "12", "number"), Result(nullptr));
    EXPECT_EQ(mtime_ns(p), before) << name;
  }
}

// Covers refusals by value, by kind, by key and by place, and after each one checks both the bytes
// and the modification time of the good file.
TEST_F(SiteConfig, BadInputChangesNothing) {
  auto p = config(fixture_text());
  vault_.mkdir("src/folder.ts");
  TempDir outside;
  // The same valid content as the good file, so its location is the one reason to refuse it.
  auto far = outside.write("config.ts", fixture_text());
  const auto text = read_file(p);
  const auto before = mtime_ns(p);
  const struct { fs::path path; const char* key; const char* value; const char* kind; const char* want; } cases[] = {
      {p, "POSTS_PER_PAGE", "1e3", "number", "invalid number value: 1e3"},
      {p, "SHOW_DRAFTS", "yes", "bool", "invalid bool value: yes"},
      {p, "SITE_TITLE", "5", "number", "value kind mismatch for SITE_TITLE: file has string, patch sent number"},
      {p, "NOPE", "x", "string", "no patchable [CONFIG:NOPE] marker"},
      {p, "TAGS", "x", "string", "no patchable [CONFIG:TAGS] marker"},
      {far, "SITE_TITLE", "x", "string", "site config not found"},
      {vault_ / "src/missing.ts", "SITE_TITLE", "x", "string", "site config not found"},
      {vault_ / "src/folder.ts", "SITE_TITLE", "x", "string", "site config not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(patch(c.path, c.key, c.value, c.kind), fail(c.want)) << c.key;
    EXPECT_EQ(read_file(p), text);
    EXPECT_EQ(mtime_ns(p), before);
  }
  EXPECT_EQ(read_file(far), fixture_text());

  // The byte FF cannot occur in UTF-8. The marked entry before it is well formed, so the encoding
  // check alone causes the failure.
  auto bad = config("  a: 'x', // [CONFIG:A] \xFF\n", "src/bad.ts");
  // The 8 MiB of spaces alone would just fit the limit; the marked line in front takes the file
  // over it.
  auto big = config("  a: 'x', // [CONFIG:A]\n" + std::string(8u << 20, ' '), "src/big.ts");
  for (const auto& [file, want] : {std::pair{bad, "site config is not UTF-8 text"},
                                   std::pair{big, "site config is too large (over 8 MiB)"}}) {
    auto stamp = mtime_ns(file);
    EXPECT_EQ(scan_site_config(file.string()), fail(want));
    EXPECT_EQ(patch(file, "A", "y", "string"), fail(want));
    EXPECT_EQ(mtime_ns(file), stamp);
  }
  EXPECT_EQ(scan_site_config(far.string()), fail("site config not found"));
}

// LANG is marked twice in the sample. The patch must change the later line, locale, in its own
// double quotes, and leave lang: 'en' alone, while the entry keeps index 2 from its first
// appearance.
TEST_F(SiteConfig, ARepeatedKeyIsPatchedOnTheLineTheScanShows) {
  auto p = config(fixture_text());
  ASSERT_EQ(patch(p, "LANG", "fr", "string"), Result(nullptr));
  auto text = read_file(p);
  EXPECT_NE(text.find("  lang: 'en',\n"), std::string::npos);
  EXPECT_NE(text.find("  locale: \"fr\",\n"), std::string::npos);
  EXPECT_EQ(scan_config_markers(text)[2].literal.value, "fr");
}

// Twenty threads each patch their own key of one file. As every patch rewrites the whole file, an
// update made from an old text would wipe out another; key Ki starts at i and must end at 100 + i,
// so a lost one shows.
TEST_F(SiteConfig, ParallelPatchesOfOneFileAllLand) {
  constexpr int kKeys = 20;
  std::string text = "export default {\n";
  for (int i = 0; i < kKeys; ++i) text += fmt::format("  k{}: {}, // [CONFIG:K{}]\n", i, i, i);
  text += "};\n";
  auto p = config(text);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  // Sized beforehand, so each thread writes its own element and the vector does not reallocate
  // under them.
  std::vector<Result> results(kKeys);
  for (int i = 0; i < kKeys; ++i)
    threads.emplace_back([&, i] {
      // A starting gate: each thread counts itself in and spins until all twenty are there, so the
      // patches really overlap.
      ++ready;
      while (ready.load() < kKeys) std::this_thread::yield();
      results[i] = patch(p, fmt::format("K{}", i), std::to_string(100 + i), "number");
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, Result(nullptr));
  auto values = scan_config_markers(read_file(p));
  ASSERT_EQ(values.size(), std::size_t{kKeys});
  for (int i = 0; i < kKeys; ++i) EXPECT_EQ(values[i].literal.value, std::to_string(100 + i));
}

TEST_F(SiteConfig, APatchReachesTheWatchAsAnOutsideChange) {
  // Written before the watch starts, so the patch is the change the test expects to hear about.
  auto p = config(fixture_text());
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> got;
  App app;
  app.emit = [&](std::string_view event, const ordered_json& payload) {
    std::lock_guard l(m);
    got.push_back(std::string(event) + " " + payload["changed"].dump());
    cv.notify_all();
  };
  ASSERT_EQ(watch_vault(vault_.path().string(), app), Result(nullptr));
  ASSERT_EQ(patch(p, "SITE_TITLE", "Other", "string"), Result(nullptr));
  std::unique_lock l(m);
  // The condition is tested under the lock, so an event that came before the wait is not missed.
  // The ten seconds are an upper bound that keeps a silent watcher from hanging the test.
  cv.wait_for(l, std::chrono::seconds(10), [&] { return !got.empty(); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "vault-changed [\"" + p.string() + "\"]");
  // Released before the watch is stopped, because an emit still running needs this mutex to
  // finish.
  l.unlock();
  EXPECT_EQ(unwatch_vault(), Result(nullptr));
}

TEST_F(SiteConfig, ResolveUsesTheNamedFileOnlyInsideTheProjectRoot) {
  auto site = vault_.mkdir("site");
  auto root = site.string();
  auto none = resolve_site_configs(vault_.path().string(), root, std::nullopt);
  ASSERT_TRUE(none) << none.error();
  // An empty project is a success with nulls, not a failure.
  EXPECT_EQ(none->dump(), R"({"siteConfig":null,"astroConfig":null,"contentConfig":null,"hasConfigMarkers":false})");

  config(fixture_text(), "site/src/config.ts");
  // Has no marker, unlike src/config.ts, so hasConfigMarkers also tells which of the two files was
  // read.
  config("export default {};\n", "site/theme.ts");
  vault_.write("site/astro.config.mjs", "export default {};\n");
  vault_.write("site/src/content.config.ts", "export const collections = {};\n");
  vault_.mkdir("site/src/dir.ts");
  // Inside the vault but beside the project root: naming it, directly or through "site/..", must
  // fall back to src/config.ts.
  vault_.write("outside.ts", "// [CONFIG:X]\n");
  const struct { std::optional<std::string> rel; std::string site; bool markers; } cases[] = {
      {std::nullopt, root + "/src/config.ts", true},
      {"  ", root + "/src/config.ts", true},
      {"site/theme.ts", root + "/theme.ts", false},
      {" site/theme.ts ", root + "/theme.ts", false},
      {"outside.ts", root + "/src/config.ts", true},
      {"site/../outside.ts", root + "/src/config.ts", true},
      {"site/src/dir.ts", root + "/src/config.ts", true},
      {"site/nope.ts", root + "/src/config.ts", true},
  };
  for (const auto& c : cases) {
    auto got = resolve_site_configs(vault_.path().string(), root, c.rel);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["siteConfig"], c.site) << c.rel.value_or("null");
    EXPECT_EQ((*got)["hasConfigMarkers"], c.markers) << c.rel.value_or("null");
    EXPECT_EQ((*got)["astroConfig"], root + "/astro.config.mjs");
    EXPECT_EQ((*got)["contentConfig"], root + "/src/content.config.ts");
  }
  // Here the root itself lies outside the open project, which fails the whole call instead of
  // falling back.
  TempDir elsewhere;
  EXPECT_EQ(resolve_site_configs(vault_.path().string(), elsewhere.path().string(), std::nullopt),
            fail("That location is outside the open project."));
}

}  // namespace
}  // namespace wexa
