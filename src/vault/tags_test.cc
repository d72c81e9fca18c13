/*
 * Checks tag counting and renaming on small vaults built in temporary folders. The commands refuse
 * a folder outside the open project, which is shared state, so tests that reach a vault first open
 * it with set_open_project. Edits to one note's text are checked on plain strings in a table; the
 * walk tests read the files back and take the expected order from list_vault_files. The last test
 * runs the command and a simpler loop on twin vaults and expects equal answers and bytes.
 */
#include "vault/tags.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

#include "shell/path_keys.h"
#include "shell/rewrite_report.h"
#include "vault/beneath.h"
#include "vault/note_io.h"
#include "vault/vault_files.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/watcher.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

// Opens the vault first, as list_tags is gated on the open project. A failure is recorded without
// ending the test and yields "", which no expected JSON equals, so the caller's comparison fails
// too.
std::string tags_of(const TempDir& vault) {
  set_open_project(vault.path(), std::nullopt);
  auto tags = list_tags(vault.path().string());
  EXPECT_TRUE(tags) << tags.error();
  return tags ? tags->dump() : "";
}

// One string is the front matter of one note, so "tag: a\nTags: b" is a single note. Written tags
// are counted, not notes: [x, x] gives 2. [Foo, foo] with [FOO, foo] gives 4, shown as foo, which
// was written twice; Foo against foo is a tie, and F comes first in byte order.
TEST(TagListing, CleansSplitsAndCountsTheTagsKeyOnly) {
  const struct {
    std::vector<const char*> notes;  // front matter lines of one note each
    const char* want;
  } cases[] = {
      {{"tags: a, b,, c"}, R"([{"tag":"a","count":1},{"tag":"b","count":1},{"tag":"c","count":1}])"},
      {{"tags: [Foo, foo]", "tags: [FOO, foo]"}, R"([{"tag":"foo","count":4}])"},
      {{"tags: [Foo]", "tags: [foo]"}, R"([{"tag":"Foo","count":2}])"},
      {{"tags: ['#news']", "tags: [' # news']"}, R"([{"tag":"news","count":2}])"},
      {{"tags: '##a'"}, R"([{"tag":"a","count":1}])"},
      {{"tags: 2024"}, R"([{"tag":"2024","count":1}])"},
      {{"tags: [1.5, true, null, 3.0]"}, R"([{"tag":"1.5","count":1},{"tag":"3.0","count":1}])"},
      {{"tags: [a, [b, c], {d: e}]"}, R"([{"tag":"a","count":1}])"},
      {{"tag: a\nTags: b", "tags: true", "tags: {a: 1}"}, "[]"},
      {{"tags: [gamma, Beta, alpha, x, x]"},
       R"([{"tag":"x","count":2},{"tag":"alpha","count":1},{"tag":"Beta","count":1},{"tag":"gamma","count":1}])"},
      {{"tags: [a/b, A/B, a]"}, R"([{"tag":"A/B","count":2},{"tag":"a","count":1}])"},
      {{"title: none"}, "[]"},
  };
  for (const auto& c : cases) {
    TempDir vault;
    int n = 0;
    // The body holds #body in every note, yet no expected row lists it: tags written in the text
    // do not count.
    for (const char* fm : c.notes) vault.write("n" + std::to_string(n++) + ".md", std::string("---\n") + fm + "\n---\nbody #body\n");
    EXPECT_EQ(tags_of(vault), c.want) << c.notes.front();
  }
}

TEST(TagListing, NoNotesNoTagsAndTheGate) {
  TempDir vault;
  EXPECT_EQ(tags_of(vault), "[]");
  TempDir outside;
  set_open_project(vault.path(), std::nullopt);
  auto out = list_tags(outside.path().string());
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "That location is outside the open project.");
}

// An empty result could mean a refused `from` or a note left alone; the expectation fails the test
// on the first, so callers can read nullopt as "left alone".
std::optional<std::string> renamed(std::string_view text, std::string_view from, std::string_view to) {
  auto rename = make_tag_rename(from, to);
  EXPECT_TRUE(rename);
  return rename ? rename_tag_in_text(text, *rename) : std::nullopt;
}

// The first match keeps its place and later ones go, so five spellings of blog followed by x
// become [news, x]. If the target is already listed, its own spelling stays and the source goes:
// blog and news renamed to News leave news. Removing a piece takes its comma but not the next
// piece's leading space, hence the two spaces in "tags:  news". When removal leaves no item, the
// tags line goes too.
TEST(TagRenaming, RewritesOnlyTheTagsLineAndItsItems) {
  const std::string_view kSame = "<unchanged>";
  const struct {
    const char* from;
    const char* to;
    std::string_view text;
    std::string_view want;
  } cases[] = {
      // every way of writing the source matches
      {"#Blog", "news", "---\ntags: [blog, \"blog\", 'blog', '#blog', Blog, x]\n---\n", "---\ntags: [news, x]\n---\n"},
      {"blog", "news", "---\ntags: [astro, blog] # c\n---\nbody\n", "---\ntags: [astro, news] # c\n---\nbody\n"},
      {"blog", "news", "---\ntags: [ astro ,  blog  ]\n---\n", "---\ntags: [ astro ,  news  ]\n---\n"},
      {"blog", "news", "---\ntags: astro, blog\n---\n", "---\ntags: astro, news\n---\n"},
      {"blog", "", "---\ntags: astro, blog  \n---\n", "---\ntags: astro\n---\n"},
      {"blog", "news", "---\ntags:\n  - astro\n  - blog\r\ntitle: t\n---\n",
       "---\ntags:\n  - astro\n  - news\r\ntitle: t\n---\n"},
      {"blog", "news", "---\ntags:\n- \"Blog\"\n---\n", "---\ntags:\n- news\n---\n"},
      {"blog", "news", "---\ntags:\n- \"blog\" # old\n---\n", kSame},
      // merging into a tag already listed
      {"blog", "news", "---\ntags: [news, blog]\n---\n", "---\ntags: [news]\n---\n"},
      {"blog", "news", "---\ntags: blog, news\n---\n", "---\ntags:  news\n---\n"},
      {"blog", "News", "---\ntags:\n  - blog\n  - news\n---\n", "---\ntags:\n  - news\n---\n"},
      // removing the only tag drops the line
      {"blog", "", "---\ntitle: t\ntags: [blog]\n---\n", "---\ntitle: t\n---\n"},
      {"blog", " # ", "---\ntags: blog\ntitle: t\n---\n", "---\ntitle: t\n---\n"},
      {"blog", "", "---\ntags:\n  - blog\n  - BLOG\ntitle: t\n---\n", "---\ntitle: t\n---\n"},
      {"blog", "", "---\ntags:\n  - blog\n  - x\n---\n", "---\ntags:\n  - x\n---\n"},
      // targets that need quotes, and the byte-order mark
      {"blog", "2024", "---\ntags: [blog]\n---\n", "---\ntags: [\"2024\"]\n---\n"},
      {"blog", "a: b", "---\ntags:\n  - blog\n---\n", "---\ntags:\n  - \"a: b\"\n---\n"},
      {"blog", "news", "\xEF\xBB\xBF---\r\ntags: [blog]\r\n---\r\n", "\xEF\xBB\xBF---\r\ntags: [news]\r\n---\r\n"},
      // case-only rename keeps the first variant's place
      {"blog", "Blog", "---\ntags: [blog, BLOG]\n---\n", "---\ntags: [Blog]\n---\n"},
      // left alone
      {"blog", "news", "---\nTags: [blog]\n---\n", kSame},
      {"blog", "news", "---\ntitle: t\n---\ntags: [blog]\n", kSame},
      {"blog", "news", "---\ntags:\n  - blog\n  # a comment\n---\n", kSame},
      {"blog", "news", "---\ntags: [astro, blog\n---\n", kSame},
      {"blog", "news", "---\ntags: []\n---\n", kSame},
      {"blog", "news", "---\ntags: [astro]\n---\n", kSame},
      {"blog", "news", "---\ntags: [blog]\n", kSame},
      {"blog", "news", "tags: [blog]\n", kSame},
      {"blog", "news", "", kSame},
  };
  for (const auto& c : cases) {
    auto got = renamed(c.text, c.from, c.to);
    if (c.want == kSame) EXPECT_FALSE(got) << c.text << " -> " << got.value_or("");
    else EXPECT_EQ(got.value_or("<none>"), c.want) << c.text;
  }
}

// A matching item yields a result even when the text comes out the same, so a caller has to
// compare bytes before writing. Quotes, case variants and extra spaces are still tidied: "-
// blog" becomes "- blog".
TEST(TagRenaming, ARenameToItselfChangesOnlyWhatItNormalises) {
  EXPECT_EQ(renamed("---\ntags: [blog]\n---\n", "blog", "blog"), "---\ntags: [blog]\n---\n");
  EXPECT_EQ(renamed("---\ntags: ['blog', Blog]\n---\n", "blog", "blog"), "---\ntags: [blog]\n---\n");
  EXPECT_EQ(renamed("---\ntags:\n  -   blog\n---\n", "blog", "blog"), "---\ntags:\n  - blog\n---\n");
}

TEST(TagRenaming, AnEmptySourceIsRefusedBeforeTheVaultIsUsed) {
  // The path does not exist and this test opens no vault, so "empty tag" shows that `from` is
  // checked before the folder. " ## " cleans to nothing once its spaces and both '#' are gone.
  for (const char* from : {"", "  ", "#", "# ", " ## "}) {
    auto out = rename_tag("/nowhere/at/all", from, "x");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "empty tag") << from;
  }
}

TEST(TagRenaming, WalksTheVaultReportsInWalkOrderAndWritesOnlyChangedBytes) {
  // c.MARKDOWN shows that the extension may be in capitals; data.yaml is not a note, and
  // .hidden.md and node_modules stay out of the walk. plain.md has nothing to rename, so it is in
  // neither list, while the invalid UTF-8 byte in bad.md makes it a skipped one.
  TempDir vault;
  vault.write("a.md", "---\ntags: [blog]\n---\n");
  vault.write("sub/b.mdx", "---\ntags: blog\n---\n");
  vault.write("c.MARKDOWN", "---\ntags:\n  - blog\n---\n");
  vault.write("bad.md", "---\ntags: [blog, \xFF]\n---\n");
  vault.write("plain.md", "no front matter\n");
  vault.write("data.yaml", "tags: [blog]\n");
  vault.write(".hidden.md", "---\ntags: [blog]\n---\n");
  vault.write("node_modules/x.md", "---\ntags: [blog]\n---\n");
  set_open_project(vault.path(), std::nullopt);

  auto out = rename_tag(vault.path().string(), "blog", "news");
  ASSERT_TRUE(out) << out.error();
  std::set<std::string> changed((*out)["changed"].begin(), (*out)["changed"].end());
  EXPECT_EQ(changed, (std::set<std::string>{(vault / "a.md").string(), (vault / "sub/b.mdx").string(),
                                            (vault / "c.MARKDOWN").string()}));
  EXPECT_EQ((*out)["skipped"], ordered_json::array({(vault / "bad.md").string()}));
  EXPECT_EQ(read_file(vault / "sub/b.mdx"), "---\ntags: news\n---\n");
  EXPECT_EQ(read_file(vault / "data.yaml"), "tags: [blog]\n");
  EXPECT_EQ(read_file(vault / ".hidden.md"), "---\ntags: [blog]\n---\n");
  EXPECT_EQ(read_file(vault / "node_modules/x.md"), "---\ntags: [blog]\n---\n");

  // No blog is left in a.md after the first run, so the second must not write it. Equal text would
  // not prove that; a save puts a new file in the note's place, which would change the inode
  // number.
  struct stat before;
  ASSERT_EQ(::stat((vault / "a.md").c_str(), &before), 0);
  auto again = rename_tag(vault.path().string(), "blog", "news");
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["changed"], ordered_json::array());
  struct stat after;
  ASSERT_EQ(::stat((vault / "a.md").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // not replaced

  TempDir outside;
  auto refused = rename_tag(outside.path().string(), "blog", "news");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That location is outside the open project.");
}

TEST(TagRenaming, NotesBehindLinksLeadingOutAreNeverReadAndLinksInsideStayLinks) {
  TempDir vault;
  TempDir outside;
  outside.write("theirs.md", "---\ntags: [blog]\n---\n");
  // A linked folder and a linked file both lead out of the vault to theirs.md, while mine-link.md
  // below points at a note inside it.
  fs::create_directory_symlink(outside.path(), vault / "linked");
  fs::create_symlink(outside / "theirs.md", vault / "alias.md");
  vault.write("real/mine.md", "---\ntags: [blog]\n---\n");
  fs::create_symlink(vault / "real/mine.md", vault / "mine-link.md");
  set_open_project(vault.path(), std::nullopt);

  auto out = rename_tag(vault.path().string(), "blog", "news");
  ASSERT_TRUE(out) << out.error();
  // Not even named: the walk never meets what lies outside.
  EXPECT_EQ((*out)["skipped"], ordered_json::array());
  EXPECT_EQ(read_file(outside / "theirs.md"), "---\ntags: [blog]\n---\n");
  EXPECT_EQ(read_file(vault / "real/mine.md"), "---\ntags: [news]\n---\n");
  // The edit has to land in the file behind the link. Replacing the path as named would put a
  // plain file where the link was and leave real/mine.md unchanged.
  EXPECT_TRUE(fs::is_symlink(vault / "mine-link.md"));
  EXPECT_EQ((*out)["changed"].size(), 1u);  // the note once, by whichever path came first
}

// The notes each vault-changed event names: changed, or the new name of a rename (a safe save
// replaces the note with a temporary file of another name).
struct ChangeLog {
  std::mutex mutex;
  std::condition_variable cv;
  std::set<std::string> named;
  std::vector<std::string> events;

  // True once every path in `want` has been named, false after 20 seconds. Names add up over
  // several events and extra ones do no harm. The condition is tested before sleeping, so earlier
  // events count. std::includes needs sorted ranges, which std::set gives.
  bool wait_for(const std::set<std::string>& want) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::includes(named.begin(), named.end(), want.begin(), want.end());
    });
  }
};

TEST(TagRenaming, AFailedWriteHalfwayNamesTheNoteAndWhatChangedAndTheWatchHearsEach) {
  TempDir vault;
  for (int i = 0; i < 10; ++i) vault.write("n" + std::to_string(i) + ".md", "---\ntags: [blog]\n---\n");
  // The walk order is taken first to know where the rename will stop: with order[6] read-only, the
  // six notes before it are rewritten, while it and the three after it keep blog.
  const auto order = list_vault_files(vault.path());
  ASSERT_EQ(order.size(), 10u);
  const auto locked = vault / order[6];
  ::chmod(locked.c_str(), 0444);
  set_open_project(vault.path(), std::nullopt);
  ChangeLog log;
  App app;
  // The callback is set before watch_vault starts, and the watch starts before the rename, or
  // early writes could go unheard. The lock is needed because the test thread may be waiting on
  // the same log.
  app.emit = [&](std::string_view event, const ordered_json& payload) {
    if (event != "vault-changed") return;
    std::lock_guard lock(log.mutex);
    log.events.push_back(payload.dump());
    for (const auto& p : payload["changed"]) log.named.insert(p.get<std::string>());
    for (const auto& r : payload["renames"]) log.named.insert(r["to"].get<std::string>());
    log.cv.notify_all();
  };
  ASSERT_EQ(watch_vault(vault.path().string(), app), Result(nullptr));

  auto out = rename_tag(vault.path().string(), "blog", "news");
  ASSERT_FALSE(out);
  std::set<std::string> rewritten;
  std::string already;
  for (std::size_t i = 0; i < 6; ++i) {
    const auto p = (vault / order[i]).string();
    EXPECT_EQ(read_file(p), "---\ntags: [news]\n---\n") << p;
    already += (i ? ", " : "") + p;
    rewritten.insert(p);
  }
  for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(read_file(vault / order[i]), "---\ntags: [blog]\n---\n");
  EXPECT_EQ(out.error(), "Wexa renamed the tag in 6 notes, then stopped at " + locked.string() + ": " +
                             locked.filename().string() + " is read-only or in use by another program. Already updated: " + already + ".");
  // The rewrites are not own writes: the UI hears of each, as of another program's save, and
  // reloads the tabs that show them.
  EXPECT_TRUE(log.wait_for(rewritten)) << ::testing::PrintToString(log.events);
  EXPECT_EQ(unwatch_vault(), Result(nullptr));
  ::chmod(locked.c_str(), 0644);

  // With nothing written yet the failure is the write's sentence alone.
  ::chmod((vault / order[0]).c_str(), 0444);
  // The first six notes now carry news, so order[0] is the first match on the way back. It is
  // read-only, so the run stops with nothing written and the sentence has no count or list.
  auto first = rename_tag(vault.path().string(), "news", "blog");
  ::chmod((vault / order[0]).c_str(), 0644);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), fs::path(order[0]).filename().string() + " is read-only or in use by another program.");
}

// Every file below `root` with its bytes (or "->target" for a link), for comparing two vaults.
std::map<std::string, std::string> contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = fs::relative(it->path(), root).string();
    // Links are tested first because is_regular_file follows them and would store the target's
    // bytes. The target is given relative to the root, so the same link in two vaults gives the
    // same text.
    if (it->is_symlink()) out[rel] = "->" + fs::relative(fs::read_symlink(it->path()), root).string();
    else if (it->is_regular_file()) out[rel] = read_file(it->path());
  }
  return out;
}

TEST(TagRenaming, StopsAtTheFirstFailedNoteOfALaterRunAndLeavesNoTempFile) {
  TempDir vault;
  for (int i = 0; i < 130; ++i) vault.write("d" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".md", "---\ntags: [blog]\n---\n");
  auto order = list_vault_files(vault.path());
  ASSERT_EQ(order.size(), 130u);
  // Index 100 of 130 puts 100 notes before the failure and 29 after it, which must keep their
  // text.
  const auto locked = vault / order[100];
  ::chmod(locked.c_str(), 0444);
  set_open_project(vault.path(), std::nullopt);
  auto out = rename_tag(vault.path().string(), "blog", "news");
  ::chmod(locked.c_str(), 0644);
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().starts_with("Wexa renamed the tag in 100 notes, then stopped at " + locked.string() + ": " + locked.filename().string() +
                                      " is read-only or in use by another program. Already updated: " + (vault / order[0]).string() + ", "))
      << out.error();
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(read_file(vault / order[i]), i < 100 ? "---\ntags: [news]\n---\n" : "---\ntags: [blog]\n---\n") << i;
  // No temp name may be left in any folder, whether from the note that failed or from those around
  // it.
  for (const auto& [rel, bytes] : contents(vault.path())) EXPECT_FALSE(is_atomic_temp_path(rel)) << rel;
}

// The rename as it ran before its writes were batched: each note read, edited and written
// whole before the next is read. Kept as the oracle the batched rename must agree with.
std::expected<ordered_json, std::string> rename_tag_one_by_one(const fs::path& root, std::string_view from,
                                                              std::string_view to) {
  // The edit itself is rename_tag_in_text, which has its own table above; what this loop settles
  // is the order of reading, writing and reporting.
  auto rename = make_tag_rename(from, to);
  if (!rename) return std::unexpected(rename.error());
  RewriteReport report;
  for (const auto& rel : list_vault_files(root)) {
    if (!is_markdown_path(rel)) continue;
    const auto full = root / rel;
    const auto shown = path_display(full);
    auto text = read_note_text(full);
    if (!text) {
      report.skipped.push_back(shown);
      continue;
    }
    auto renamed = rename_tag_in_text(*text, *rename);
    // Unchanged notes drop out before the path check, so a note that leads outside is listed as
    // skipped only if the rename would alter it.
    if (!renamed || *renamed == *text) continue;
    // A path from the walk begins with the root whatever links it passes through, so the place is
    // judged on the resolved one. Writing there also keeps a link and changes the file behind it.
    auto real = canonical_path(full);
    if (!real || !is_same_or_under(*real, root)) {
      report.skipped.push_back(shown);
      continue;
    }
    auto written = write_beneath(*real, *renamed, WriteOptions{.record = false});
    // The first failure ends the run without undoing anything: notes already written stay so and
    // are handed over for the sentence.
    if (!written) return std::unexpected(rewrite_failure(RewriteWork::TagRename, report.changed, full, written.error()));
    if (*written) report.changed.push_back(shown);
  }
  return rewrite_report_json(report);
}

// The answer with the vault's own path taken out, so two copies of a vault compare equal.
std::string without_root(const std::expected<ordered_json, std::string>& answer, const fs::path& root) {
  std::string text = answer ? answer->dump() : "error: " + answer.error();
  // The loop ends because "<vault>" does not contain the path it replaces. `root` must not be
  // empty, since an empty string is found at every position.
  for (std::size_t at; (at = text.find(root.string())) != std::string::npos;) text.replace(at, root.string().size(), "<vault>");
  return text;
}

TEST(TagRenaming, BatchedWritesAnswerAndWriteAsOneNoteAfterAnother) {
  const char* lines[] = {"tags: [blog, news]\n", "tags: blog, Blog\n", "tags:\n  - blog\n  - x\n", "tags: [x]\n",
                         "title: t\n", "tags: [\"blog\"]\n", "tags: [blog\n"};
  for (int round = 0; round < 3; ++round) {
    TempDir a, b;
    for (const TempDir* vault : {&a, &b}) {
      // Both vaults start the generator from the round number, so they get the same 160 notes, and
      // a failing round can be repeated.
      std::mt19937 same(round);
      for (int i = 0; i < 160; ++i) {
        // About one note in five has no front matter and about one name in six ends in .txt, so
        // the walk meets notes to change, to leave and to ignore.
        std::string text = same() % 5 ? "---\n" + std::string(lines[same() % std::size(lines)]) + "---\nbody\n" : "plain\n";
        vault->write("f" + std::to_string(same() % 9) + "/n" + std::to_string(i) + (same() % 6 ? ".md" : ".txt"), text);
      }
      vault->write("bad.md", "---\ntags: [blog]\n---\n\xFF\n");
      fs::create_symlink(*vault / "f1/n1.md", *vault / "same-note.md");
      fs::create_directory_symlink(*vault / "f2", *vault / "f3/also-f2");
      // The first two rounds compare runs with no locked file; the last locks the same place in
      // both vaults. With 90 files listed, the index is 90 * 2 / 3 = 60.
      if (round == 2) {
        // A note deep in the walk that cannot be written.
        auto order = list_vault_files(vault->path());
        ::chmod((*vault / order[order.size() * 2 / 3]).c_str(), 0444);
      }
    }
    set_open_project(a.path(), std::nullopt);
    const auto batched = without_root(rename_tag(a.path().string(), "blog", "news"), a.path());
    set_open_project(b.path(), std::nullopt);
    const auto one_by_one = without_root(rename_tag_one_by_one(b.path(), "blog", "news"), b.path());
    EXPECT_EQ(batched, one_by_one) << round;
    EXPECT_EQ(contents(a.path()), contents(b.path())) << round;
  }
}

}  // namespace
}  // namespace wexa
