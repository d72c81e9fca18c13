#include "links/rewrite_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "shell/atomic_write.h"
#include "shell/path_keys.h"
#include "shell/rewrite_report.h"
#include "shell/text_helpers.h"
#include "vault/note_io.h"
#include "vault/vault_files.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

TEST(RewriteLinks, PathHelpers) {
  EXPECT_EQ(note_url_path("Blog/My Post.md", false), "/blog/my-post");
  EXPECT_EQ(note_url_path("blog/index.md", true), "/blog/");
  EXPECT_EQ(note_url_path("index.md", false), "/index");
  EXPECT_EQ(note_url_path("a.b/Ünïcode & Co!.mdx", false), "/ab/ünïcode--co");
  EXPECT_EQ(relative_link("blog", "notes/New Note.md"), "../notes/New%20Note.md");
  EXPECT_EQ(relative_link("notes", "notes/b.md"), "b.md");
  EXPECT_EQ(relative_link("", "notes/b.md"), "notes/b.md");
  EXPECT_EQ(relative_link("a/b", "a"), "../../a");
}

// One vault before and after a move: the files (the moved one already at its new place), the
// two paths, and what the notes hold afterwards.
struct MoveCase {
  const char* name;
  Files before;
  const char* old_rel;
  const char* new_rel;
  Files after;  // notes expected to change, with their new text
};

TEST(RewriteLinks, RewritesEveryFormOfReferenceToTheMovedFile) {
  const MoveCase cases[] = {
      {"relative links and extensionless names",
       {{"notes/b.md", ""},
        {"blog/post.md", "[x](../notes/a.md#part) [y](notes/a.md) [z](./notes/a.md)\n"},
        {"notes/index.md", "[x](a) ![i](a.md \"t\")\n"}},
       "./notes/a.md", "\\notes\\b.md",
       {{"blog/post.md", "[x](../notes/b.md#part) [y](notes/b.md) [z](./notes/a.md)\n"},
        {"notes/index.md", "[x](b.md) ![i](b.md \"t\")\n"}}},
      {"spaces are encoded, also in the angle form",
       {{"notes/New Note.md", ""}, {"blog/post.md", "[x](<../notes/a.md>) [y](../notes/a.md)\n"}},
       "notes/a.md", "notes/New Note.md",
       {{"blog/post.md", "[x](<../notes/New%20Note.md>) [y](../notes/New%20Note.md)\n"}}},
      {"site addresses follow the page",
       {{"blog/New Post.md", "---\nslug: \"\"\n---\n"}, {"index.md", "[a](/blog/old-post/) [b](/blog/old-post)\n"}},
       "blog/Old Post.md", "blog/New Post.md",
       {{"index.md", "[a](/blog/new-post/) [b](/blog/new-post)\n"}}},
      {"slug: false does not fix the address",
       {{"blog/New Post.md", "---\nslug: false\n---\n"}, {"index.md", "[a](/blog/old-post/)\n"}},
       "blog/Old Post.md", "blog/New Post.md", {{"index.md", "[a](/blog/new-post/)\n"}}},
      {"slug: custom fixes the address",
       {{"blog/New Post.md", "---\nslug: custom\n---\n"}, {"index.md", "[a](/blog/old-post/) [b](/blog/old-post)\n"}},
       "blog/Old Post.md", "blog/New Post.md", {}},
      {"wiki links and embeds keep what follows | and #, and a written folder",
       {{"blog/New Post.md", ""},
        {"a.md", "[[Old Post]] [[Old Post|label]] ![[Old Post#Intro]] [[Old Post.md]] [[blog/Old Post]] [[ Old Post ]]\n"}},
       "blog/Old Post.md", "blog/New Post.md",
       {{"a.md",
         "[[New Post]] [[New Post|label]] ![[New Post#Intro]] [[New Post.md]] [[blog/New Post]] [[ New Post ]]\n"}}},
      {"attributes, quoted either way, any case",
       {{"media/a.png", ""},
        {"blog/post.md", "<img SRC='../img/a.png'> <a data-href=\"../img/a.png?x=1\">x</a> src=../img/a.png\n"}},
       "img/a.png", "media/a.png",
       {{"blog/post.md", "<img SRC='../media/a.png'> <a data-href=\"../media/a.png?x=1\">x</a> src=../img/a.png\n"}}},
      {"front-matter values",
       {{"blog/b.png", ""},
        {"blog/post.md",
         "---\nimage: \"./a.png\"\ncover: a.png\n\"my key\": a.png\nmy key: a.png\n  - a.png\nweb: https://x.org/a.png\n"
         "w: [[a.png]]\n---\ncover: a.png\n"}},
       "blog/a.png", "blog/b.png",
       {{"blog/post.md",
         "---\nimage: \"./b.png\"\ncover: b.png\n\"my key\": b.png\nmy key: a.png\n  - b.png\nweb: https://x.org/a.png\n"
         "w: [[a.png]]\n---\ncover: a.png\n"}}},
      {"./ is kept only while the target stays below the note's folder",
       {{"x/b.png", ""}, {"blog/post.md", "---\nimage: ./a.png\n---\n<img src=\"./a.png\">\n"}},
       "blog/a.png", "x/b.png", {{"blog/post.md", "---\nimage: ../x/b.png\n---\n<img src=\"../x/b.png\">\n"}}},
      {"two edits over one span: the first collected wins",
       {{"blog/b.png", ""}, {"blog/post.md", "<img src=\"a.png?](a.png)\">\n"}}, "blog/a.png", "blog/b.png",
       {{"blog/post.md", "<img src=\"b.png?](a.png)\">\n"}}},
      {"fenced lines are left alone",
       {{"b.md", ""}, {"n.md", "~~~\n[x](a.md)\n```\n[y](a.md)\n"}}, "a.md", "b.md",
       {{"n.md", "~~~\n[x](a.md)\n```\n[y](b.md)\n"}}},
      {"a shorter file of the same name keeps the bare wiki links",
       {{"Note.md", ""}, {"sub/Renamed.md", ""}, {"n.md", "[[Note]] [[sub/Note]] [[/sub/Note|x]]\n"}},
       "sub/Note.md", "sub/Renamed.md", {{"n.md", "[[Note]] [[sub/Renamed]] [[sub/Renamed|x]]\n"}}},
  };
  for (const auto& c : cases) {
    TempDir vault;
    for (const auto& [rel, text] : c.before) vault.write(rel, text);
    set_open_project(vault.path(), std::nullopt);
    auto got = rewrite_links(vault.path().string(), c.old_rel, c.new_rel);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    std::vector<std::string> changed;
    for (const auto& p : (*got)["changed"]) changed.push_back(p.get<std::string>());
    std::vector<std::string> want_changed;
    for (const auto& rel : list_vault_files(vault.path()))
      if (c.after.contains(rel)) want_changed.push_back((vault / rel).string());
    EXPECT_EQ(changed, want_changed) << c.name;
    EXPECT_EQ((*got)["skipped"], ordered_json::array()) << c.name;
    for (const auto& [rel, text] : c.before)
      EXPECT_EQ(read_file(vault / rel), c.after.contains(rel) ? c.after.at(rel) : text) << c.name << ": " << rel;
  }
}

TEST(RewriteLinks, LeavesUnreadableAndUnchangedNotesAsTheyWere) {
  TempDir vault;
  vault.write("b.md", "");
  const std::string big = "[x](a.md)\n" + std::string(1048577 - 10, 'x');
  ASSERT_EQ(big.size(), 1048577u);
  vault.write("big.md", big);
  vault.write("exact.md", "[x](a.md)\n" + std::string(1048576 - 10, 'x'));
  vault.write("latin1.md", "[x](a.md) caf\xE9\n");
  vault.write("plain.md", "no links here\n");
  const auto plain = vault / "plain.md";
  struct timespec old_times[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, plain.c_str(), old_times, 0), 0);
  set_open_project(vault.path(), std::nullopt);

  EXPECT_EQ(rewrite_links(vault.path().string(), "./", "b.md").error(), "empty path");
  auto got = rewrite_links(vault.path().string(), "a.md", "b.md");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ((*got)["changed"], ordered_json::array({(vault / "exact.md").string()}));
  std::vector<std::string> skipped = (*got)["skipped"];
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::string>{(vault / "big.md").string(), (vault / "latin1.md").string()}));
  EXPECT_EQ(read_file(vault / "big.md"), big);
  EXPECT_EQ(read_file(vault / "latin1.md"), "[x](a.md) caf\xE9\n");
  struct stat st;
  ASSERT_EQ(::stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 946684800);
}

TEST(RewriteLinks, AFailedWriteNamesTheNotesAlreadyUpdated) {
  TempDir vault;
  vault.write("b.md", "");
  for (const char* rel : {"n1.md", "n2.md", "n3.md"}) vault.write(rel, "[x](a.md)\n");
  std::vector<std::string> order;
  for (const auto& rel : list_vault_files(vault.path()))
    if (rel != "b.md") order.push_back(rel);
  ASSERT_EQ(order.size(), 3u);
  // The second note in walk order is read-only: the first keeps its rewrite, the third is untouched.
  ASSERT_EQ(::chmod((vault / order[1]).c_str(), 0444), 0);
  set_open_project(vault.path(), std::nullopt);
  auto got = rewrite_links(vault.path().string(), "a.md", "b.md");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Wexa updated links in 1 note, then could not write " + (vault / order[1]).string() +
                             ": permission denied. Already updated: " + (vault / order[0]).string() + ".");
  EXPECT_EQ(read_file(vault / order[0]), "[x](b.md)\n");
  EXPECT_EQ(read_file(vault / order[1]), "[x](a.md)\n");
  EXPECT_EQ(read_file(vault / order[2]), "[x](a.md)\n");
}

TEST(RewriteLinks, WritesNoNoteOutsideTheVault) {
  TempDir vault, outside;
  vault.write("b.md", "");
  vault.write("in.md", "[x](a.md)\n");
  outside.write("out.md", "[x](../a.md)\n");
  fs::create_directory_symlink(outside.path(), vault / "ext");
  fs::create_directory_symlink(vault.path(), vault / "loop");
  set_open_project(vault.path(), std::nullopt);
  auto got = rewrite_links(vault.path().string(), "a.md", "b.md");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ((*got)["changed"], ordered_json::array({(vault / "in.md").string()}));
  // The walk never meets the note outside, so it is not even named as skipped.
  EXPECT_EQ((*got)["skipped"], ordered_json::array());
  EXPECT_EQ(read_file(outside / "out.md"), "[x](../a.md)\n");
}

// The update as it ran before its writes were batched: each note read, rewritten and written by
// its whole path before the next is read. Kept as the oracle the batched update must agree with.
Result rewrite_links_one_by_one(const fs::path& root, std::string_view old_rel, std::string_view new_rel) {
  std::vector<std::string> files = list_vault_files(root);
  const NoteRewrite rewrite = link_rewrite_for_move(root, files, old_rel, new_rel);
  RewriteReport report;
  for (const auto& rel : files) {
    if (!is_markdown_path(rel)) continue;
    const fs::path full = root / rel;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    const std::string shown = path_display(full);
    auto canonical = canonical_path(full);
    if (st.st_size > 1048576 || !canonical || !is_same_or_under(*canonical, root)) {
      report.skipped.push_back(shown);
      continue;
    }
    auto text = read_note_text(full);
    if (!text) {
      report.skipped.push_back(shown);
      continue;
    }
    auto rewritten = rewrite(rel, *text);
    if (!rewritten) continue;
    auto written = write_file_atomic(full, *rewritten, WriteOptions{.record = false});
    if (!written) return fail(rewrite_failure(RewriteWork::LinkUpdate, report.changed, full, written.error()));
    report.changed.push_back(shown);
  }
  return rewrite_report_json(report);
}

// Every file and link below `root` by its path, a link by where it points (the vault's own path taken out).
Files snapshot(const fs::path& root) {
  Files out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      std::string to = fs::read_symlink(it->path()).string();
      if (to.starts_with(root.string())) to = "<vault>" + to.substr(root.string().size());
      out[rel] = "-> " + to;
      if (it->is_directory()) it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      out[rel] = read_file(it->path());
    }
  }
  return out;
}

std::string without_root(const Result& answer, const fs::path& root) {
  std::string text = answer ? answer->dump() : "error: " + answer.error();
  for (std::size_t at; (at = text.find(root.string())) != std::string::npos;) text.replace(at, root.string().size(), "<vault>");
  return text;
}

TEST(RewriteLinks, BatchedWritesAnswerAndWriteAsOneNoteAfterAnother) {
  // References to the moved note in every folder, read through folder links relative and
  // absolute, file links (also two to one note, and a chain), a link leading out, a note too
  // large, one that is not UTF-8, and in one round a note that cannot be written.
  const char* bodies[] = {"[x](../a.md) [y](a.md)\n", "[[a]] ![[a.md]]\n", "---\nimage: ./a.md\n---\n[z](/a/)\n",
                          "no links\n", "<a href=\"a.md\">x</a> [w](../../a.md#h)\n", "[x](a.md)\n[x](a.md)\n"};
  for (int round = 0; round < 4; ++round) {
    TempDir a, b, outside;
    outside.write("out.md", "[x](a.md)\n");
    for (const TempDir* vault : {&a, &b}) {
      std::mt19937 same(round);
      vault->write("a.md", "the moved note\n");
      for (int i = 0; i < 150; ++i)
        vault->write("f" + std::to_string(same() % 6) + (same() % 3 ? "/" : "/deep/") + "n" + std::to_string(i) +
                         (same() % 7 ? ".md" : ".txt"),
                     bodies[same() % std::size(bodies)]);
      vault->write("big.md", "[x](a.md)\n" + std::string(1048577, 'x'));
      vault->write("latin1.md", "[x](a.md) caf\xE9\n");
      fs::create_directory_symlink("../f1", *vault / "f2/rel-f1");
      fs::create_directory_symlink(*vault / "f3", *vault / "f4/abs-f3");
      // Links to links: once the link they name is replaced by a file, they lead to that file.
      // Several, so the walk's order meets some link before its target and its chains after it.
      for (int k = 0; k < 12; ++k) {
        const std::string link = "link-" + std::to_string(k) + ".md";
        vault->write("t" + std::to_string(k) + "/target.md", "[[a]] [x](../a.md)\n");
        fs::create_symlink("t" + std::to_string(k) + "/target.md", *vault / link);
        for (int c = 0; c < 3; ++c) fs::create_symlink(link, *vault / ("chain-" + std::to_string(k * 3 + c) + ".md"));
      }
      fs::create_symlink(*vault / "f5/deep", *vault / "f5/deep-again");
      fs::create_symlink(*vault / ("f0/n" + std::to_string(round) + ".md"), *vault / "f1/abs-link.md");
      fs::create_directory_symlink(outside.path(), *vault / "ext");
      fs::create_symlink(outside / "out.md", *vault / "out-link.md");
      if (round == 3) {
        auto order = list_vault_files(vault->path());
        ASSERT_EQ(::chmod((*vault / order[order.size() * 2 / 3]).c_str(), 0444), 0);
      }
    }
    set_open_project(a.path(), std::nullopt);
    const auto batched = without_root(rewrite_links(a.path().string(), "a.md", "moved/b.md"), a.path());
    set_open_project(b.path(), std::nullopt);
    const auto one_by_one = without_root(rewrite_links_one_by_one(b.path(), "a.md", "moved/b.md"), b.path());
    EXPECT_EQ(batched, one_by_one) << round;
    Files sa = snapshot(a.path()), sb = snapshot(b.path());
    for (auto* s : {&sa, &sb})
      for (auto& [rel, v] : *s)
        for (const fs::path* root : {&a.path(), &b.path()})
          for (std::size_t at; (at = v.find(root->string())) != std::string::npos;) v.replace(at, root->string().size(), "<vault>");
    EXPECT_EQ(sa, sb) << round;
    EXPECT_EQ(read_file(outside / "out.md"), "[x](a.md)\n");
  }
}

}  // namespace
}  // namespace wexa
