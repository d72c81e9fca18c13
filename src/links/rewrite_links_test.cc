#include "links/rewrite_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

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
  EXPECT_EQ(got.error(), "Wexa updated links in 1 note, then stopped at " + (vault / order[1]).string() + ": " +
                             (vault / order[1]).filename().string() +
                             " is read-only or in use by another program. Already updated: " + (vault / order[0]).string() + ".");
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

  // A new path climbing out of the vault is refused before anything is read or written.
  for (const char* to : {"../b.md", "x/../../b.md", "..\\b.md"}) {
    auto refused = rewrite_links(vault.path().string(), "a.md", to);
    ASSERT_FALSE(refused) << to;
    EXPECT_EQ(refused.error(), std::string(to) + " is not a path inside the vault. Nothing changed.");
  }
  EXPECT_EQ(read_file(vault / "in.md"), "[x](b.md)\n");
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

namespace wexa {
namespace {

// The links to a folder's notes as the UI rewrote them before: one rewrite_links per note, in
// the given order, each over the whole vault. The answers' changed notes, sorted, and the first
// call's skipped ones.
Files per_note_loop(const fs::path& root, const std::string& from, const std::string& to, const std::vector<std::string>& notes,
                    std::vector<std::string>& skipped) {
  std::set<std::string> changed;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    auto got = rewrite_links(root.string(), notes[i], to + notes[i].substr(from.size()));
    EXPECT_TRUE(got) << got.error();
    if (!got) break;
    for (const auto& p : (*got)["changed"]) changed.insert(p.get<std::string>());
    if (i == 0)
      for (const auto& p : (*got)["skipped"]) skipped.push_back(p.get<std::string>());
  }
  Files out;
  for (const auto& p : changed) out[p.substr(root.string().size())] = "";
  return out;
}

// A folder's notes, and notes outside linking to them in every form the link commands read:
// relative Markdown links with anchors and encoded spaces, extensionless ones, links from the
// vault's root written in a sub-folder, site addresses with and without a trailing slash (one
// fixed by a slug, one of an index page), root file paths, wiki links and embeds with labels,
// anchors and written folders, src= and href= values, front-matter paths, fenced code, and
// links to a file of the folder that is not a note.
Files link_forms_vault() {
  return {
      {"blog/Post One.md", "---\ntitle: One\n---\n[deep](sub/deep.md) [[deep]] [root form](blog/sub/deep.md) ![](img/a.png)\n"},
      {"blog/sub/deep.md", "# Deep\n[up](../Post%20One.md#top) [[Post One]] [out](../../other/x.md)\n"},
      {"blog/index.md", "# Blog\n[[Post One|first]]\n"},
      {"blog/fixed.md", "---\nslug: my-own\n---\n"},
      {"blog/Page.mdx", "[p](/blog/post-one)\n"},
      {"blog/img/a.png", "png"},
      {"top.md",
       "[a](blog/Post%20One.md) [b](./blog/Post%20One.md#part) [c](<blog/Post One.md>) [d](blog/sub/deep)\n"
       "[s](/blog/post-one/) [t](/blog/sub/deep) [u](/blog/) [v](/blog) [w](/blog/fixed/) [f](/blog/sub/deep.md)\n"
       "[[Post One]] [[Post One|label]] ![[deep#Intro]] [[deep.md]] [[blog/sub/deep]] [[ Page ]] ![[a.png]]\n"
       "<a href=\"blog/sub/deep.md\">x</a> <img src='./blog/img/a.png'> [img](blog/img/a.png) [x](blog/sub/deep.md#h)\n"
       "```\n[code](blog/Post%20One.md)\n```\n[m](mailto:a@b.c) [web](https://x.org/blog/Post%20One.md)\n"},
      {"other/x.md",
       "---\nrelated: ../blog/sub/deep.md\ncover: \"../blog/img/a.png\"\n  - ../blog/Post One.md\n---\n"
       "[r](../blog/Post%20One.md) [root](blog/sub/deep.md) [[blog/Post One]] [p](../blog/Page.mdx)\n"},
      {"other/latin1.md", "[x](../blog/index.md) caf\xE9\n"},
      {"unlinked.md", "nothing here\n"},
  };
}

TEST(RewriteFolderLinks, GivesTheFilesAndBytesOfOneRewritePerNote) {
  // A rename in place and a move to a new parent.
  for (const std::string to : {"journal", "archive/blog"}) {
    TempDir a, b;
    for (const TempDir* vault : {&a, &b}) {
      for (const auto& [rel, text] : link_forms_vault()) vault->write(rel, text);
      fs::create_directories(*vault / "archive");
    }
    std::vector<std::string> notes;
    for (const auto& rel : list_vault_files(a.path()))
      if (rel.starts_with("blog/") && is_markdown_path(rel)) notes.push_back(rel);
    ASSERT_EQ(notes.size(), 5u);
    for (const TempDir* vault : {&a, &b}) fs::rename(*vault / "blog", *vault / to);

    set_open_project(a.path(), std::nullopt);
    auto got = rewrite_folder_links(a.path().string(), "blog", to, notes);
    ASSERT_TRUE(got) << got.error();
    Files changed;
    for (const auto& p : (*got)["changed"]) changed[p.get<std::string>().substr(a.path().string().size())] = "";
    set_open_project(b.path(), std::nullopt);
    std::vector<std::string> loop_skipped;
    EXPECT_EQ(changed, per_note_loop(b.path(), "blog", to, notes, loop_skipped)) << to;
    std::vector<std::string> skipped;
    for (const auto& p : (*got)["skipped"]) skipped.push_back(p.get<std::string>().substr(a.path().string().size()));
    for (auto& p : loop_skipped) p = p.substr(b.path().string().size());
    EXPECT_EQ(skipped, loop_skipped) << to;
    EXPECT_EQ(snapshot(a.path()), snapshot(b.path())) << to;
    // The fixture reaches every form: what the notes outside hold afterwards.
    if (to == "journal") {
      EXPECT_EQ(read_file(a / "top.md"),
                "[a](journal/Post%20One.md) [b](journal/Post%20One.md#part) [c](<journal/Post%20One.md>) "
                "[d](journal/sub/deep.md)\n"
                "[s](/journal/post-one/) [t](/journal/sub/deep) [u](/journal/) [v](/journal) [w](/blog/fixed/) "
                "[f](/journal/sub/deep.md)\n"
                "[[Post One]] [[Post One|label]] ![[deep#Intro]] [[deep.md]] [[journal/sub/deep]] [[ Page ]] ![[a.png]]\n"
                "<a href=\"journal/sub/deep.md\">x</a> <img src='./blog/img/a.png'> [img](blog/img/a.png) "
                "[x](journal/sub/deep.md#h)\n"
                "```\n[code](blog/Post%20One.md)\n```\n[m](mailto:a@b.c) [web](https://x.org/blog/Post%20One.md)\n");
      EXPECT_EQ(read_file(a / "other/x.md"),
                "---\nrelated: ../journal/sub/deep.md\ncover: \"../blog/img/a.png\"\n  - ../journal/Post%20One.md\n---\n"
                "[r](../journal/Post%20One.md) [root](journal/sub/deep.md) [[journal/Post One]] [p](../journal/Page.mdx)\n");
      EXPECT_EQ(read_file(a / "journal/Post One.md"),
                "---\ntitle: One\n---\n[deep](sub/deep.md) [[deep]] [root form](journal/sub/deep.md) ![](img/a.png)\n");
    }
  }
}

TEST(RewriteFolderLinks, AWikiLinkKeepsTheNoteItsFolderNames) {
  // Two notes of one name moved together: a link naming one by its folder still names it. (A
  // rewrite per note saw only its own old path, so it read [[blog/b/Note]] by name and pointed
  // it at the first note.)
  TempDir vault;
  vault.write("journal/a/Note.md", "");
  vault.write("journal/b/Note.md", "");
  vault.write("n.md", "[[blog/b/Note]] [[blog/a/Note|A]] [b](blog/b/Note.md)\n");
  set_open_project(vault.path(), std::nullopt);
  auto got = rewrite_folder_links(vault.path().string(), "blog", "journal", {"blog/a/Note.md", "blog/b/Note.md"});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(read_file(vault / "n.md"), "[[journal/b/Note]] [[journal/a/Note|A]] [b](journal/b/Note.md)\n");
}

TEST(RewriteFolderLinks, RefusesBadInputAndStopsAtAFailedWrite) {
  TempDir vault;
  vault.write("journal/a.md", "");
  for (const char* rel : {"n1.md", "n2.md", "n3.md"}) vault.write(rel, "[x](blog/a.md)\n");
  set_open_project(vault.path(), std::nullopt);
  const std::string root = vault.path().string();
  const Files before = snapshot(vault.path());
  const struct {
    const char* from;
    const char* to;
    std::vector<std::string> notes;
    const char* error;
  } refused[] = {
      {"blog", "journal", {"blog/a.md", "blogs/a.md"}, "blogs/a.md is not inside the folder blog. Nothing changed."},
      {"blog", "journal", {"Blog/a.md"}, "Blog/a.md is not inside the folder blog. Nothing changed."},
      {"blog", "journal", {"blog/"}, "blog/ is not inside the folder blog. Nothing changed."},
      {"./", "journal", {"blog/a.md"}, "empty path"},
      {"blog", "/", {"blog/a.md"}, "empty path"},
      {"blog", "../out", {"blog/a.md"}, "../out is not a path inside the vault. Nothing changed."},
      {"blog", "journal/../../out", {"blog/a.md"}, "journal/../../out is not a path inside the vault. Nothing changed."},
  };
  for (const auto& r : refused) {
    auto got = rewrite_folder_links(root, r.from, r.to, r.notes);
    ASSERT_FALSE(got) << r.error;
    EXPECT_EQ(got.error(), r.error);
  }
  EXPECT_EQ(snapshot(vault.path()), before);
  auto none = rewrite_folder_links(root, "blog/", "journal", {});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, rewrite_report_json({}));
  EXPECT_EQ(snapshot(vault.path()), before);

  // The second note in walk order is read-only: the first keeps its rewrite, the third is untouched.
  std::vector<std::string> order;
  for (const auto& rel : list_vault_files(vault.path()))
    if (rel.starts_with('n')) order.push_back(rel);
  ASSERT_EQ(::chmod((vault / order[1]).c_str(), 0444), 0);
  auto got = rewrite_folder_links(root, "blog/", "journal/", {"blog/a.md"});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Wexa updated links in 1 note, then stopped at " + (vault / order[1]).string() + ": " +
                             (vault / order[1]).filename().string() +
                             " is read-only or in use by another program. Already updated: " + (vault / order[0]).string() + ".");
  EXPECT_EQ(read_file(vault / order[0]), "[x](journal/a.md)\n");
  EXPECT_EQ(read_file(vault / order[2]), "[x](blog/a.md)\n");
}

}  // namespace
}  // namespace wexa
