/*
 * Tests the note walk and the two commands built on it against real files in temporary vaults. The
 * commands go through the project gate, so a test calls set_open_project before scan_notes or
 * read_notes. The walk's order belongs to the file system, so tests compare sets or maps, or take
 * a fresh walk_note_files run as the expected order. The last tests compare the encoded scan, byte
 * for byte, with an answer rebuilt one note at a time by scan_by_paths.
 */
#include "vault/notes_scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/front_matter_reader.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;
namespace fs = std::filesystem;

// Sets access and modification time alike. With `of_link` a symbolic link itself is stamped and
// its target keeps its time; without it the call follows the link.
void set_mtime(const fs::path& path, std::time_t seconds, bool of_link) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, of_link ? AT_SYMLINK_NOFOLLOW : 0), 0) << path;
}

TEST(NoteWalk, SkipsDotAndToolFoldersByExactNameAndListsMarkdownOnly) {
  TempDir vault;
  // "dist" is skipped while "Dist" is walked, so the folder names must match to the letter. On a
  // case-folding file system the two would be one folder, so these expectations need a
  // case-sensitive one.
  for (const char* rel : {"top.md", "notes.MD", "page.Mdx", "essay.markdown", "notes.txt", "README", ".hidden.md",
                          ".private/a.md", "node_modules/b.md", "dist/c.md", ".git/d.md", "Dist/e.md", "Target/f.md",
                          "blog/2024/post.md", "blog/2024/img.png"})
    vault.write(rel, "---\ntitle: t\n---\n");
  // A folder with a Markdown name must not be reported as a note.
  vault.mkdir("folder.md");
  // A link back up the path is entered once, not for ever.
  fs::create_directory_symlink(vault.path(), vault / "blog/loop");

  std::set<std::string> got;
  walk_note_files(vault.path(), [&](const NoteFile& note) {
    // A set alone would swallow a note visited twice, so the result of each insert is checked too.
    EXPECT_TRUE(got.insert(note.rel_path).second) << "twice: " << note.rel_path;
    EXPECT_EQ(note.path, vault.path() / note.rel_path);
  });
  EXPECT_EQ(got, (std::set<std::string>{"top.md", "notes.MD", "page.Mdx", "essay.markdown", "Dist/e.md",
                                        "Target/f.md", "blog/2024/post.md"}));
}

TEST(NoteWalk, SummariesNameTheFolderAndStemAndTakeTheLinksOwnTime) {
  TempDir vault;
  vault.write("top.md", "x");
  vault.write("blog/2024/post.md", "---\ntitle: Post\n---\n");
  vault.write("real.md", "---\nvia: target\n---\n");
  fs::create_symlink("real.md", vault / "linked.md");
  // The two times differ, so the answer shows which entry was asked: the link's own second count
  // comes back as 1700000000000 ms, not the target's 946684800000.
  set_mtime(vault / "real.md", 946684800, false);   // 2000-01-01
  set_mtime(vault / "linked.md", 1700000000, true);

  set_open_project(vault.path(), std::nullopt);
  auto scanned = scan_notes(vault.path().string());
  ASSERT_TRUE(scanned) << scanned.error();
  std::map<std::string, ordered_json> by_rel;
  // scan_notes hands out an encoded answer, so answer_value has to read it back before its notes
  // can be looked up. Keying by relPath makes the checks independent of walk order.
  for (const auto& n : answer_value(*scanned)) by_rel[n["relPath"]] = n;
  ASSERT_EQ(by_rel.size(), 4u);

  const auto& top = by_rel["top.md"];
  // Comparing dumps pins the order of the keys as well as their values. The write time of this
  // note can't be foreseen, so modifiedMs is copied from the answer itself.
  EXPECT_EQ(top.dump(), ordered_json({{"path", (vault / "top.md").string()},
                                      {"relPath", "top.md"},
                                      {"folder", ""},
                                      {"name", "top"},
                                      {"modifiedMs", top["modifiedMs"]},
                                      {"frontmatter", ordered_json::object()}})
                            .dump());
  // Only the first part of the path counts as the folder: "blog/2024/post.md" gives "blog", not
  // "blog/2024".
  EXPECT_EQ(by_rel["blog/2024/post.md"]["folder"], "blog");
  EXPECT_EQ(by_rel["blog/2024/post.md"]["name"], "post");
  EXPECT_EQ(by_rel["blog/2024/post.md"]["frontmatter"], ordered_json({{"title", "Post"}}));
  EXPECT_EQ(by_rel["linked.md"]["modifiedMs"], 1700000000000);
  // The link's time is its own, but its front matter comes from the file it leads to.
  EXPECT_EQ(by_rel["linked.md"]["frontmatter"], ordered_json({{"via", "target"}}));
  EXPECT_EQ(by_rel["real.md"]["modifiedMs"], 946684800000);
}

TEST(NoteWalk, ALargeVaultKeepsWalkOrderWithEachNotesOwnFrontMatter) {
  // Enough notes for the front matter to be read on several threads.
  TempDir vault;
  // Each note carries its own number, so a result stored in the wrong slot shows up: n12.md lies
  // in f5 (12 % 7) and holds "n: 12".
  for (int i = 0; i < 300; ++i)
    vault.write("f" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".md", "---\nn: " + std::to_string(i) + "\n---\n");
  std::vector<std::string> walked;
  walk_note_files(vault.path(), [&](const NoteFile& n) { walked.push_back(n.rel_path); });
  auto notes = walk_notes(vault.path());
  ASSERT_EQ(notes.size(), walked.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    ASSERT_EQ(notes[i].rel_path, walked[i]);
    EXPECT_EQ("n" + notes[i].frontmatter["n"].dump(), notes[i].name);
  }
}

TEST(NoteWalk, ScanAndReadAnswerTheGateOutsideTheOpenProject) {
  TempDir vault, elsewhere;
  set_open_project(vault.path(), std::nullopt);
  EXPECT_EQ(scan_notes(elsewhere.path().string()).error(), "That location is outside the open project.");
  EXPECT_EQ(read_notes(elsewhere.path().string()).error(), "That location is outside the open project.");
  // A missing folder below the open vault gets the system's sentence, not the one for places
  // outside the project.
  EXPECT_EQ(scan_notes((vault / "missing").string()).error(), "No such file or directory (os error 2)");
}

TEST(ReadNotes, OrdersByLowerCasedPathAndLeavesOutLargeAndNonUtf8Notes) {
  TempDir vault;
  vault.write("b.md", "b");
  vault.write("A.md", "A");
  vault.write("a/z.md", "z");
  vault.write("bom.md", "\xEF\xBB\xBF# Title\r\n");
  // In UTF-8 the byte E9 must be followed by two continuation bytes; here a line feed follows, so
  // the note is not valid text and is left out.
  vault.write("latin1.md", "caf\xE9\n");
  // 1048576 bytes is exactly 1 MiB and still read; one byte more drops the note.
  vault.write("max.md", std::string(1048576, 'm'));
  vault.write("over.md", std::string(1048577, 'o'));
  vault.write("node_modules/x.md", "x");
  vault.write(".git/y.md", "y");
  fs::create_symlink("gone.md", vault / "dangling.md");

  set_open_project(vault.path(), std::nullopt);
  auto texts = read_notes(vault.path().string());
  ASSERT_TRUE(texts) << texts.error();
  std::vector<std::string> order;
  for (const auto& t : *texts) order.push_back(t["relPath"]);
  // The keys "a/z.md" and "a.md" first differ at '/' against '.'. Plain byte order would put '.'
  // first; ranking '/' lowest puts the folder's note ahead of A.md.
  EXPECT_EQ(order, (std::vector<std::string>{"a/z.md", "A.md", "b.md", "bom.md", "max.md"}));
  EXPECT_EQ((*texts)[1].dump(), ordered_json({{"path", (vault / "A.md").string()}, {"relPath", "A.md"}, {"text", "A"}}).dump());
  // The byte-order mark and the CR LF must come through unchanged.
  EXPECT_EQ((*texts)[3]["text"], "\xEF\xBB\xBF# Title\r\n");
  EXPECT_EQ((*texts)[4]["text"].get<std::string>().size(), 1048576u);
}

TEST(ReadNotes, EqualKeysKeepWalkOrder) {
  // Two names that lower-case alike can only both exist on a case-sensitive file system.
  TempDir vault;
  vault.write("Note.md", "1");
  vault.write("NOTE.md", "2");
  std::vector<std::string> walked;
  // Both names have the key "note.md", so only walk order can decide between them, and that has to
  // be asked of the file system.
  walk_note_files(vault.path(), [&](const NoteFile& n) { walked.push_back(n.rel_path); });
  set_open_project(vault.path(), std::nullopt);
  auto texts = read_notes(vault.path().string());
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->size(), 2u);
  EXPECT_EQ((*texts)[0]["relPath"], walked[0]);
  EXPECT_EQ((*texts)[1]["relPath"], walked[1]);
}

// The scan as it was before its folders were listed on several threads and its notes read
// beside the vault's open folder: the one-thread walk, each note opened by its whole path.
// Kept as the oracle the scan must agree with byte for byte.
ordered_json scan_by_paths(const fs::path& vault) {
  ordered_json out = ordered_json::array();
  walk_note_files(vault, [&](const NoteFile& file) {
    NoteSummary note;
    note.path = path_display(file.path);
    note.rel_path = file.rel_path;
    // Without a slash the note lies at the top and its folder is "".
    auto slash = file.rel_path.find('/');
    note.folder = slash == std::string::npos ? "" : file.rel_path.substr(0, slash);
    // File names may hold arbitrary bytes, so the stem is turned into valid UTF-8 before it enters
    // the JSON.
    note.name = utf8_lossy(file.path.stem().native());
    note.modified_ms = file.modified_ms;
    note.frontmatter = read_front_matter(file.path);
    out.push_back(summary_json(note));
  });
  return out;
}

// Compares the encoded text itself, so differences in key order, number form or escaping fail too.
// The vault must not change between the two scans.
void expect_scan_as_by_paths(const fs::path& vault) {
  set_open_project(vault, std::nullopt);
  auto got = scan_notes(vault.string());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*encoded_value(*got), scan_by_paths(vault).dump()) << vault;
}

TEST(NoteScanReader, AnswersAsTheReaderByPathsOverTheFixtures) {
  for (const char* fixture : {"blog-site", "content-model", "dev-blog", "site-marked", "starlight-site"})
    expect_scan_as_by_paths(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures" / fixture);
}

TEST(NoteScanReader, AnswersAsTheReaderByPathsOverGeneratedNotes) {
  TempDir vault;
  // The fixed seed brings a failing tree back on the next run.
  std::mt19937 random(26);
  // Besides ordinary blocks these hold an unclosed list, a list where a mapping is expected, an
  // empty block, a lone surrogate, a byte that is not UTF-8, and an alias.
  const char* blocks[] = {"title: A\ntags: [a, b]\n", "draft: true\nn: 0x1F\n", "bad: [\n", "- a list\n", "",
                          "k: \"\\ud800\"\nq: \xFF\n", "a: &x [1]\nb: *x\n"};
  const char* folders[] = {"", "a/", "a/b/", "c d/", "node_modules/", "ü/"};
  for (int i = 0; i < 300; ++i) {
    std::string text;
    if (random() % 4 == 0) text += "\xEF\xBB\xBF";
    // Forms 0 and 1 close the block with "---", 2 with "...", 3 never closes it, and 4 has no
    // front matter.
    const unsigned form = random() % 5;
    if (form < 3) text += std::string("---\n") + blocks[random() % std::size(blocks)] + (form == 2 ? "...\n" : "---\n");
    if (form == 3) text += "---\nnever: closed\n";
    text += std::string(random() % 3000, 'x');
    vault.write(std::string(folders[random() % std::size(folders)]) + "n" + std::to_string(i) + (random() % 4 ? ".md" : ".mdx"), text);
  }
  // A block cut off by the 8 KiB head and closed before 1 MiB, and one that never closes.
  vault.write("long-block.md", "---\ntitle: long\nbody: " + std::string(9000, 'y') + "\n---\n");
  vault.write("open-block.md", "---\ntitle: open\n" + std::string(9000, 'z'));
  // Four bytes of opening line plus 8188 make 8192, so the file ends exactly where the 8 KiB head
  // does.
  vault.write("exact-head.md", "---\n" + std::string(8188, 'w'));
  // The draw decides whether a/n1.md exists, so this link may lead nowhere; both scans must then
  // still agree.
  fs::create_symlink(vault / "a/n1.md", vault / "link-inside.md");
  // This link is followed and lists the notes of `a` a second time under "c d/to-a/", whereas a/up
  // leads back to the vault root and is not entered.
  fs::create_directory_symlink(vault / "a", vault / "c d/to-a");
  fs::create_directory_symlink(vault.path(), vault / "a/up");
  // Opening a pipe for reading normally waits for a writer, and none comes here: a scan that did
  // so would hang.
  ASSERT_EQ(::mkfifo((vault / "pipe.md").c_str(), 0600), 0);
  expect_scan_as_by_paths(vault.path());
}

}  // namespace
}  // namespace wexa
