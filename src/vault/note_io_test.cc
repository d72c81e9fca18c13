/*
 * Checks how notes and text files are named, read and written, from plain name rules to real files
 * in a temporary vault. The first two tests are tables that touch no disk; the others share a
 * fixture that declares its vault the open project before each test, without which the gate would
 * refuse the paths. Error sentences are compared word for word, so a changed wording fails here,
 * and after a refused save the file is read again to see that it was left alone.
 */
#include "vault/note_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "vault/entry_create.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

TEST(NotePaths, MarkdownAndEditableTextByExtensionAlone) {
  const struct {
    const char* name;
    bool markdown;
    bool text;
  } cases[] = {
      {"a.md", true, false},          {"notes.MD", true, false},      {"page.Mdx", true, false},
      {"x.markdown", true, false},    {"a.b.md", true, false},        {".md", false, false},
      {"md", false, false},           {"a.md.bak", false, false},     {"site.config.ts", false, true},
      {"Readme.TXT", false, true},    {"x.json", false, true},        {"x.canvas", false, true},
      {"x.base", false, true},        {"x.env", false, true},         {".env", false, false},
      {"LICENSE", false, false},      {"img.png", false, false},      {"x.py", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_markdown_path(fs::path("/v") / c.name), c.markdown) << c.name;
    EXPECT_EQ(is_editable_text_path(fs::path("/v") / c.name), c.text) << c.name;
  }
}

TEST(QuickNoteSlug, KeepsRunsAndLowerCases) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"  My Note!  ", "my-note-"}, {"Q & A", "q---a"}, {"a  b", "a--b"},       {"#tag", "-tag"},
      {"", "untitled"},             {" \t ", "untitled"}, {"Über Café", "über-café"}, {"tab\tin", "tab-in"},
      {"../x", "---x"},             {"a/b.c", "a-b-c"},   {"snake_case-x", "snake_case-x"}, {"Ⅻ ½", "ⅻ-½"},
  };
  // White space around the name is trimmed, while a tab inside becomes '-'. In "../x" the dots and
  // the slash turn into three dashes, so a typed name cannot point to another folder.
  for (const auto& c : cases) EXPECT_EQ(quick_note_slug(c.name), c.want) << c.name;
}

class NoteIo : public ::testing::Test {
 protected:
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }
  std::string v() const { return vault.path().string(); }
  TempDir vault;
};

TEST_F(NoteIo, EqualBytesTouchNothingAndALinkedNoteUpdatesItsTarget) {
  auto note = vault.write("a.md", "same");
  // Both times are set to a fixed second in the past, so a rewrite would show as a newer mtime
  // below.
  struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, note.c_str(), old, 0), 0);
  // Saving equal text still counts as success and answers null, as a real write does.
  EXPECT_TRUE(write_note(v(), note.string(), "same").value().is_null());
  struct stat st;
  ASSERT_EQ(::stat(note.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 946684800);

  vault.write("real.md", "old");
  fs::create_symlink("real.md", vault / "link.md");
  EXPECT_TRUE(write_note(v(), (vault / "link.md").string(), "new").value().is_null());
  // The link has to survive: replacing the entry link.md itself would leave a plain file there and
  // the old text in real.md.
  EXPECT_TRUE(fs::is_symlink(vault / "link.md"));
  EXPECT_EQ(read_file(vault / "real.md"), "new");
}

TEST_F(NoteIo, ASaveOverWhatItReadLeavesAnotherProgramsChangeAlone) {
  auto note = vault.write("a.md", "# Heading\n\nText\n");
  // The last argument is the text the save is based on. It equals what the file holds, so the save
  // goes through.
  EXPECT_TRUE(write_note(v(), note.string(), "# Heading\n\nText and mine\n", "# Heading\n\nText\n").value().is_null());
  EXPECT_EQ(read_file(note), "# Heading\n\nText and mine\n");

  // Written straight to the disk, as another program would. The next save still expects the old
  // heading, so it is refused and the new heading stays.
  vault.write("a.md", "# New heading\n\nText and mine\n");
  auto refused = write_note(v(), note.string(), "# Heading\n\nText and more of mine\n", "# Heading\n\nText and mine\n");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "a.md was changed by another program since Wexa read it.");
  EXPECT_EQ(read_file(note), "# New heading\n\nText and mine\n");

  // Without a text to compare, a save writes as it always did.
  EXPECT_TRUE(write_note(v(), note.string(), "forced\n").value().is_null());
  EXPECT_EQ(read_file(note), "forced\n");
}

TEST_F(NoteIo, ReadsKeepTheMarkAndRefuseWhatIsNotText) {
  // The mark and the CRLF must come back untouched, or the next save would change bytes the user
  // never edited.
  vault.write("bom.md", "\xEF\xBB\xBFhi\r\n");
  // E9 announces a UTF-8 sequence of three bytes, but the text ends there, so it is not valid.
  vault.write("latin1.md", "caf\xE9");
  vault.mkdir("folder.md");
  // Folder and pipe are named like notes, so what gets them refused is the kind of entry and not
  // the name.
  ASSERT_EQ(::mkfifo((vault / "pipe.md").c_str(), 0644), 0);
  EXPECT_EQ(read_note(v(), (vault / "bom.md").string()).value(), "\xEF\xBB\xBFhi\r\n");
  EXPECT_EQ(read_note(v(), (vault / "latin1.md").string()).error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(read_note(v(), (vault / "folder.md").string()).error(), "Is a directory (os error 21)");
  // A pipe never answers; waiting on it would stall every in-place command.
  EXPECT_EQ(read_note(v(), (vault / "pipe.md").string()).error(), "not a file");
  EXPECT_EQ(read_file_bytes(v(), (vault / "pipe.md").string(), std::nullopt).error(), "not a file");
  // The same folder gives another sentence than in read_note, because read_file_bytes tests for
  // folders before it reads.
  EXPECT_EQ(read_file_bytes(v(), (vault / "folder.md").string(), std::nullopt).error(), "not a file");
  // Another case is another file.
  EXPECT_EQ(read_note(v(), (vault / "BOM.md").string()).error(), "No such file or directory (os error 2)");
}

TEST_F(NoteIo, FileBytesAndNoteTextUpToTheirCapsExactly) {
  // ftruncate sets the length and only the last byte is written, so a file of 50 MiB is made
  // without writing its data. That byte shows that a read reached the end. It is ASCII, as are the
  // zeros before it, so the file also passes as UTF-8 for read_note.
  auto make = [&](const char* name, off_t size) {
    auto path = vault / name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    EXPECT_EQ(::pwrite(fd, "\x7F", 1, size - 1), 1);
    ::close(fd);
    return path.string();
  };
  auto at_cap = read_file_bytes(v(), make("cap.bin", 52428800), std::nullopt);
  ASSERT_TRUE(at_cap) << at_cap.error();
  ASSERT_TRUE(at_cap->is_binary());
  EXPECT_EQ(at_cap->get_binary().size(), 52428800u);
  EXPECT_EQ(at_cap->get_binary().back(), 0x7F);
  // One byte past the cap is enough to be refused, and the sentence names the file's real size.
  EXPECT_EQ(read_file_bytes(v(), make("over.bin", 52428801), std::nullopt).error(),
            "file too large to display (52428801 bytes, cap is 50 MB)");
  // A note has its own, lower cap: the page holds its whole text.
  auto note_at_cap = read_note(v(), make("cap.md", 16777216));
  ASSERT_TRUE(note_at_cap) << note_at_cap.error();
  EXPECT_EQ(note_at_cap->get<std::string>().size(), 16777216u);
  EXPECT_EQ(read_note(v(), make("over.md", 16777217)).error(),
            "This note is too large to open (16777217 bytes, cap is 16 MiB).");
}

// A note the app writes is one it can open again: past the read cap, every way to write one
// refuses with the sentence, and nothing is written or made.
TEST_F(NoteIo, WritesNoNoteLargerThanItOpens) {
  vault.write("old.md", "old\n");
  const std::string at_cap(kNoteTextCap, 'x');
  const std::string over_cap(kNoteTextCap + 1, 'x');
  const std::string refused = "This note is too large to save (16777217 bytes, cap is 16 MiB). Nothing was written.";
  const std::string old_note = (vault / "old.md").string();
  // Neither new nor deep exists yet. A refusal that came only after the folders were made would
  // leave new behind, which is looked for below.
  const std::string new_note = (vault / "new/deep/n.md").string();
  EXPECT_EQ(write_note(v(), old_note, over_cap, std::nullopt).error(), refused);
  EXPECT_EQ(create_note_file(v(), new_note, over_cap).error(), refused);
  EXPECT_EQ(recreate_note(v(), new_note, over_cap).error(), refused);
  EXPECT_EQ(read_file(vault / "old.md"), "old\n");
  EXPECT_FALSE(fs::exists(vault / "new"));
  // Exactly the cap is written and then read back, so the bounds for saving and opening have to
  // agree to the byte.
  ASSERT_TRUE(write_note(v(), old_note, at_cap, std::nullopt));
  ASSERT_TRUE(create_note_file(v(), new_note, at_cap));
  EXPECT_EQ(read_note(v(), old_note)->get<std::string>().size(), kNoteTextCap);
  EXPECT_EQ(read_note(v(), new_note)->get<std::string>().size(), kNoteTextCap);
}

TEST_F(NoteIo, CreateNoteNeverReplacesAndRefusesAVaultOutsideTheProject) {
  vault.write("untitled.md", "mine");
  // Three spaces trim to nothing, so the name is "untitled"; untitled.md is taken, and the count
  // goes on to 1.
  auto made = create_note(v(), "   ");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, (vault / "untitled-1.md").string());
  EXPECT_EQ(read_file(vault / "untitled.md"), "mine");
  // A dangling link holds its name too.
  fs::create_symlink("nowhere", vault / "untitled-2.md");
  // untitled.md and untitled-1.md are files and untitled-2.md is a link to nothing, so 3 is the
  // first free number.
  EXPECT_EQ(create_note(v(), "").value(), (vault / "untitled-3.md").string());
  // Creating through the link would have made the file it points to.
  EXPECT_FALSE(fs::exists(vault / "nowhere"));
  TempDir other;
  // The folder exists, but SetUp declared only the fixture's vault, so the refusal comes before a
  // name is tried.
  EXPECT_EQ(create_note(other.path().string(), "x").error(), "That location is outside the open project.");
}

}  // namespace
}  // namespace wexa
