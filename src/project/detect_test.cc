/*
 * Runs detect_project on small sites written into temporary folders and compares the JSON it
 * answers with. The helpers form one path: a list of files becomes a site folder, that folder is
 * made the open project, and detection runs on it. The program search path is shared by the whole
 * process, so tests that need known package managers replace it first and put it back when they
 * finish. Other cases check the text lookups directly, configurations that cannot be used, refused
 * paths, and that a second command can finish while a probe is still waiting.
 */
#include "project/detect.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "tests/support/npm_fixtures.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;
using Files = std::vector<std::pair<const char*, const char*>>;

// Goes back to the PATH of the environment. getenv returns null when PATH is unset, and a null
// pointer must not become a string, so that case gives an empty path.
void restore_search_path() { set_program_search_path(std::getenv("PATH") ? std::getenv("PATH") : ""); }

// A folder of stub programs that the probes find instead of the real ones.
class StubTools {
 public:
  // The stub folder comes first, so a stub hides a real program of the same name. The system
  // folders stay behind it because the stub scripts call tools such as sleep. Stubs added after
  // construction are found as well, since the path names the folder and not its contents.
  StubTools() { set_program_search_path(bin_.path().string() + ":/usr/bin:/bin"); }
  ~StubTools() { restore_search_path(); }
  // The script's exit status is what a probe judges: 0 stands for a manager that works, 1 for one
  // that does not. The execute permission matters, because a script without it cannot be started
  // as a program.
  void add(const char* name, const std::string& body) const {
    auto path = bin_.write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }

 private:
  // Initialized before the constructor body runs, which already needs its path.
  TempDir bin_;
};

// Expects success. On failure the error text is reported and a plain JSON string is returned, so
// that the empty result is not dereferenced.
ordered_json detect_in(const fs::path& site, const DetectOptions& options = {}) {
  // Has to come before detection: a folder outside the open project is refused, as RefusedPaths
  // shows.
  set_open_project(site, site);
  auto info = detect_project(site.string(), options);
  EXPECT_TRUE(info) << info.error();
  return info ? *info : ordered_json("error");
}

// The site folder lives only for this call. The returned JSON is a value of its own and stays
// usable afterwards.
ordered_json detect_files(const Files& files, const DetectOptions& options = {}) {
  TempDir site;
  for (const auto& [rel, text] : files) site.write(rel, text);
  return detect_in(site.path(), options);
}

// Starts three folders below the site root to show that detection climbs to the configuration.
// Comparing the dumped text rather than single keys also fixes the order of the keys. The second
// half has no configuration on the way up and expects JSON null, which is a successful answer and
// not an error.
TEST(DetectProject, BlogFixtureAndNoProject) {
  TempDir work;
  fs::copy(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures/blog-site", work / "blog", fs::copy_options::recursive);
  auto root = work / "blog";
  StubTools tools;  // no package manager is asked: one lock file decides
  EXPECT_EQ(detect_in(root / "src/content/blog").dump(),
            R"({"root":")" + root.string() +
                R"(","hasAstro":true,"packageManager":"pnpm","packageManagerSource":"pnpm-lock.yaml",)"
                R"("trailingSlash":"ignore","base":"","site":"https://example.com","buildFormat":"directory",)"
                R"("siteTitle":"","titlePrefix":"","titleSuffix":"","titleTemplate":""})");

  TempDir bare;
  bare.write("a/b/c/note.md", "# x");
  EXPECT_EQ(detect_in(bare / "a/b/c"), nullptr);
}

// Checks a published starter project, where the manager comes from package.json and the title from
// the site's own files.
TEST(DetectProject, AcceleratorStarter) {
  TempDir work;
  // ASSERT rather than EXPECT, because the unpacked root is dereferenced below.
  auto root = testing::unpack_npm_pack("astro-accelerator", work.path());
  ASSERT_TRUE(root) << root.error();
  auto info = detect_in(*root);
  EXPECT_EQ(info["packageManager"], "pnpm");
  EXPECT_EQ(info["packageManagerSource"], "package.json");
  EXPECT_EQ(info["trailingSlash"], "always");  // inside `markdown`: the lookup ignores nesting
  EXPECT_EQ(info["base"], "");
  EXPECT_EQ(info["site"], "https://astro.stevefenton.co.uk");
  EXPECT_EQ(info["buildFormat"], "directory");
  EXPECT_EQ(info["siteTitle"], "Astro Accelerator");
  EXPECT_EQ(info["titlePrefix"], "");
  EXPECT_EQ(info["titleSuffix"], "");
  EXPECT_EQ(info["titleTemplate"], "");
}

// Each row gives the files of a site, one key of the answer and its expected value. A slash
// setting that is present but unusable gives "unknown", while a missing one gives "ignore". In the
// integration row the options name theme.yaml, whose site.trailingSlash is false, so the setter
// `config.site.trailingSlash ? 'always' : 'never'` yields "never". Title pieces keep their outer
// spaces, as " | S" shows.
TEST(DetectProject, SettingsFromConfigurationText) {
  // An empty folder as the whole search path means that no package manager can be found, so the
  // results do not depend on what the machine has installed.
  TempDir empty_bin;
  set_program_search_path(empty_bin.path().string());
  const char* kConfig = "astro.config.mjs";
  const struct {
    const char* name;
    Files files;
    const char* key;
    const char* want;
  } cases[] = {
      {"manager named with a version", {{kConfig, ""}, {"package.json", R"({"packageManager":" pnpm@9.1.0"})"}, {"yarn.lock", ""}},
       "packageManager", "pnpm"},
      {"a fifth tool falls through", {{kConfig, ""}, {"package.json", R"({"packageManager":"deno@2"})"}, {"yarn.lock", ""}},
       "packageManagerSource", "yarn.lock"},
      {"a byte-order mark before package.json", {{kConfig, ""}, {"package.json", "\xEF\xBB\xBF{\"packageManager\":\"bun@1\"}"}},
       "packageManager", "bun"},
      {"no package.json, no lock", {{kConfig, ""}}, "packageManagerSource", ""},
      {"both bun locks, no bun", {{kConfig, ""}, {"bun.lock", ""}, {"bun.lockb", ""}}, "packageManagerSource", "bun.lockb"},
      {"npm lock alone", {{kConfig, ""}, {"package-lock.json", "{}"}}, "packageManager", "npm"},
      {"slash literal", {{kConfig, "export default { trailingSlash: 'always' }"}}, "trailingSlash", "always"},
      {"slash literal with spaces", {{kConfig, "export default { trailingSlash: \" never \" }"}}, "trailingSlash", "never"},
      {"slash other word", {{kConfig, "export default { trailingSlash: 'sometimes' }"}}, "trailingSlash", "unknown"},
      {"slash nowhere", {{kConfig, "export default {}"}}, "trailingSlash", "ignore"},
      {"slash through a constant", {{kConfig, "const SLASH = 'never';\nexport default { trailingSlash: SLASH }"}},
       "trailingSlash", "never"},
      {"slash through an import that cannot be followed",
       {{kConfig, "import { SLASH } from './nowhere.mjs';\nexport default { trailingSlash: SLASH }"}}, "trailingSlash",
       "unknown"},
      {"slash set by an integration from YAML",
       {{kConfig, "import theme from './theme/index.mjs';\nexport default { integrations: [theme({ config: 'theme.yaml' })] }"},
        {"theme/index.mjs",
         "export default function theme(options) {\n  return { hooks: { 'astro:config:setup': ({ updateConfig }) => {\n"
         "    updateConfig({ trailingSlash: config.site.trailingSlash ? 'always' : 'never' });\n  } } };\n}\n"},
        {"theme.yaml", "site:\n  trailingSlash: false\n"}},
       "trailingSlash", "never"},
      {"base with slashes", {{kConfig, "export default { base: '/docs/' }"}}, "base", "/docs"},
      {"base a lone slash", {{kConfig, "export default { base: '/' }"}}, "base", ""},
      {"base without slashes", {{kConfig, "export default { base: 'blog' }"}}, "base", "/blog"},
      {"base through a constant", {{kConfig, "const B = '/x/';\nexport default { base: B }"}}, "base", "/x"},
      {"site with a trailing slash", {{kConfig, "export default { site: 'https://a.test//' }"}}, "site", "https://a.test"},
      {"site without scheme", {{kConfig, "export default { site: 'a.test' }"}}, "site", ""},
      {"commented-out site", {{kConfig, "export default {\n  // site: 'https://old.test',\n  site: 'http://new.test/',\n}"}},
       "site", "http://new.test"},
      {"site through a constant", {{kConfig, "const URL = `https://c.test/`;\nexport default { site: URL }"}}, "site",
       "https://c.test"},
      {"build format file", {{kConfig, "export default { build: { format: 'file' } }"}}, "buildFormat", "file"},
      {"build format other word", {{kConfig, "export default { build: { format: 'flat' } }"}}, "buildFormat", "directory"},
      {"build nested in the bundler options", {{kConfig, "export default { vite: { \"build\": { format: 'preserve' } } }"}},
       "buildFormat", "preserve"},
      {"build only in a comment", {{kConfig, "// build: { format: 'file' }\nexport default {}"}}, "buildFormat", "directory"},
      {"empty title gives way to name", {{kConfig, ""}, {"src/config.ts", "export const SITE = { title: '', name: 'N' };"}},
       "siteTitle", "N"},
      {"title set by an expression", {{kConfig, ""}, {"src/config.ts", "export const SITE = { siteTitle: NAME };"}},
       "siteTitle", ""},
      {"title pieces", {{kConfig, ""}, {"config.mjs", "export default { titleSuffix: ' | S', titleTemplate: '%s' }"}},
       "titleSuffix", " | S"},
  };
  // Each row gets a fresh site, so no file of one row can influence the next. EXPECT lets the loop
  // go on after a mismatch and reach the restore below.
  for (const auto& c : cases) EXPECT_EQ(detect_files(c.files)[c.key], c.want) << c.name;
  restore_search_path();
}

// The inputs are bare fragments, since the lookups work on text and need no complete script.
TEST(DetectProject, KeyLookups) {
  // The first `a` is set to something other than a literal, yet the later literal still wins.
  EXPECT_EQ(std::get<std::string>(literal_value_of_key("a: x, a: `t`", "a")), "t");
  EXPECT_TRUE(std::holds_alternative<NotALiteral>(literal_value_of_key("a: `${x}`", "a")));
  // A quote that is not closed is a setting, but not a literal one.
  EXPECT_TRUE(std::holds_alternative<NotALiteral>(literal_value_of_key("a: 'open", "a")));
  // None of the three counts as `a:`. The first is a member access, the second a longer name, and
  // the third has no colon.
  EXPECT_TRUE(std::holds_alternative<Absent>(literal_value_of_key("x.a: 'no', ba: 'no', a = 1", "a")));
  // An escaped quote does not end the literal, and the backslash stays in the result because
  // escapes are not decoded.
  EXPECT_EQ(std::get<std::string>(literal_value_of_key("'a' : 'q\\'d'", "a")), "q\\'d");
  // The comma inside the call's parentheses does not end the expression; the one after them does.
  EXPECT_EQ(property_expression("{ a, b: f(1, 2), c: [1] }", "b"), "f(1, 2)");
  EXPECT_EQ(property_expression("{ a, b }", "a"), "a");
  // The member access before the object is passed over, and the quoted comma belongs to the value.
  EXPECT_EQ(property_expression("x.a: 1, { a: ',' }", "a"), "','");
  EXPECT_EQ(property_expression("const a = 1", "a"), std::nullopt);
}

// The link sits inside the site but its target does not, and none of the target's settings may
// show up. The slash policy is "unknown" here, whereas a readable configuration without the key
// gives "ignore".
TEST(DetectProject, ConfigurationLinkedOutsideGivesTheDefaults) {
  TempDir site, elsewhere;
  elsewhere.write("astro.config.mjs", "export default { site: 'https://leak.test', trailingSlash: 'never' }");
  fs::create_symlink(elsewhere / "astro.config.mjs", site / "astro.config.mjs");
  auto info = detect_in(site.path());
  EXPECT_EQ(info["site"], "");
  EXPECT_EQ(info["trailingSlash"], "unknown");
}

// The site literal stands at the very start and the padding alone is as long as the cap. An empty
// answer therefore shows that the beginning of an oversized file is not used either.
TEST(DetectProject, OversizedConfigurationGivesTheDefaults) {
  TempDir site;
  site.write("astro.config.mjs", "export default { site: 'https://big.test' }\n" + std::string(kWholeReadCap, ' '));
  EXPECT_EQ(detect_in(site.path())["site"], "");
}

// With lock files of several managers present, a probe that succeeds picks the manager. In the
// first case pnpm exits with 1 and yarn with 0, so yarn is the answer although the pnpm lock
// exists.
TEST(DetectProject, ProbesDecideBetweenLockFiles) {
  StubTools tools;
  tools.add("pnpm", "exit 1");  // ahead of any pnpm the machine has
  tools.add("yarn", "exit 0");
  // exec lets sleep take over the shell's process, so no separate child of the shell is left
  // behind when the probe is ended.
  tools.add("bun", "exec sleep 60");
  EXPECT_EQ(detect_files({{"astro.config.mjs", ""}, {"pnpm-lock.yaml", ""}, {"yarn.lock", ""}})["packageManager"],
            "yarn");
  // A probe that never ends counts as failed once its time is up; npm's lock is next.
  DetectOptions quick{std::chrono::milliseconds(300)};
  // Added only now, as the first case has no npm lock.
  tools.add("npm", "exit 0");
  EXPECT_EQ(detect_files({{"astro.config.mjs", ""}, {"bun.lock", ""}, {"package-lock.json", ""}}, quick)["packageManager"],
            "npm");
  // No probe works: the first lock file found wins.
  EXPECT_EQ(detect_files({{"astro.config.mjs", ""}, {"pnpm-lock.yaml", ""}, {"bun.lock", ""}}, quick)["packageManager"],
            "pnpm");
}

// Without a lock file or a manager named in package.json, the answer is a manager that runs, and
// pnpm when none does. The source stays empty because no file decided.
TEST(DetectProject, WithoutLockFilesTheInstalledManagerRuns) {
  StubTools tools;
  DetectOptions quick{std::chrono::milliseconds(300)};
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> stubs;
    const char* manager;
  };
  const std::vector<Case> cases = {
      {"only npm runs", {{"pnpm", "exit 1"}, {"npm", "exit 0"}, {"yarn", "exit 1"}, {"bun", "exit 1"}}, "npm"},
      {"pnpm first when it runs", {{"pnpm", "exit 0"}, {"npm", "exit 0"}}, "pnpm"},
      {"only bun runs", {{"pnpm", "exit 1"}, {"npm", "exit 1"}, {"yarn", "exit 1"}, {"bun", "exit 0"}}, "bun"},
      {"none runs", {{"pnpm", "exit 1"}, {"npm", "exit 1"}, {"yarn", "exit 1"}, {"bun", "exit 1"}}, "pnpm"},
  };
  for (const auto& c : cases) {
    // The stub folder is shared by the rows, so a tool that a row leaves out keeps its earlier
    // stub. In the second row yarn and bun still exit with 1.
    for (const auto& [tool, body] : c.stubs) tools.add(tool, body);
    auto info = detect_files({{"astro.config.mjs", ""}, {"package.json", "{}"}}, quick);
    EXPECT_EQ(info["packageManager"], c.manager) << c.name;
    EXPECT_EQ(info["packageManagerSource"], "") << c.name;
  }
}

// Two lock files force a probe, and the pnpm stub holds it until a file named "go" appears. That
// keeps detection pending for as long as the test needs, without relying on timing.
TEST(DetectProject, OtherCommandsAnswerWhileProbesRun) {
  StubTools tools;
  TempDir site, gate;
  site.write("astro.config.mjs", "");
  site.write("pnpm-lock.yaml", "");
  site.write("yarn.lock", "");
  // The pnpm probe waits until the test lets it go.
  tools.add("pnpm", "while [ ! -e '" + (gate / "go").string() + "' ]; do sleep 0.02; done\nexit 0");
  set_open_project(site.path(), site.path());
  App app;
  Dispatcher dispatcher{project_commands(), app};
  std::promise<Result> detected, other;
  auto detected_answer = detected.get_future();
  // Dispatched first, so that the second command is sent while detection is outstanding. The
  // callbacks refer to promises on this stack, which is why both answers are collected before the
  // test ends.
  dispatcher.dispatch("detect_project", {{"vault", site.path().string()}}, [&](Result r) { detected.set_value(std::move(r)); });
  dispatcher.dispatch("resolve_content_root", {{"dir", site.path().string()}}, [&](Result r) { other.set_value(std::move(r)); });
  auto content_root = other.get_future().get();
  EXPECT_TRUE(content_root) << content_root.error();
  // Waiting for zero seconds only asks for the state: the other command has answered, and
  // detection must still be pending.
  EXPECT_EQ(detected_answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  gate.write("go", "");
  auto info = detected_answer.get();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ((*info)["packageManager"], "pnpm");
}

// Calls detect_project directly, because detect_in would first make the tested path the open
// project.
TEST(DetectProject, RefusedPaths) {
  TempDir open, outside;
  open.write("astro.config.mjs", "");
  outside.write("astro.config.mjs", "");
  set_open_project(open.path(), open.path());
  // The counter is read before and after the calls to show that both refusals happen without
  // opening a site file.
  auto opened = site_files_opened();
  EXPECT_EQ(detect_project(outside.path().string()).error(), "That location is outside the open project.");
  EXPECT_EQ(detect_project((open / "gone").string()).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(site_files_opened(), opened);
}

}  // namespace
}  // namespace wexa
