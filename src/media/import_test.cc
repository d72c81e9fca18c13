/*
 * Checks import_image and overwrite_image on real files in two temporary folders, one opened as
 * the project and one standing for the rest of the user's disk. Sources are written to the disk
 * folder, imported, and then compared by answered path and content. Refusals are compared by their
 * exact text, along with what was left untouched. The overwrite tests build on the import fixture
 * and so share both folders.
 */
#include "media/import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::read_file;

class ImportImage : public ::testing::Test {
 protected:
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }

  // An empty hint is the default, so most tests take the name from the source file.
  Result import(const std::filesystem::path& source, std::string_view hint = "", std::string_view rel_dir = "img") {
    return import_image(vault.path().string(), rel_dir, hint, source.string());
  }
  std::string in_img(std::string_view name) const { return (vault / "img" / name).string(); }

  testing::TempDir vault;
  testing::TempDir disk;
};

TEST_F(ImportImage, NamesComeFromTheHintOrTheSource) {
  auto photo = disk.write("Holiday Photo.JPG", "jpeg bytes");
  auto png = disk.write("shot.png", "png bytes");
  EXPECT_EQ(import(photo).value(), in_img("holiday-photo.jpg"));
  // A hint of white space counts as none, so the source's name is used again; the first import
  // holds it already, hence the "-1".
  EXPECT_EQ(import(photo, " \t").value(), in_img("holiday-photo-1.jpg"));
  EXPECT_EQ(read_file(in_img("holiday-photo-1.jpg")), "jpeg bytes");
  // The hint is a name: only its last part counts, and its own dot is not the extension.
  EXPECT_EQ(import(png, "a/b").value(), in_img("b.png"));
  // The base "photo.jpg" gets ".png" appended. Only the last dot is kept as the extension, and the
  // earlier one turns into a hyphen.
  EXPECT_EQ(import(png, "photo.jpg").value(), in_img("photo-jpg.png"));
}

TEST_F(ImportImage, CopiesEmptyFilesAndSvgByteForByte) {
  auto empty = disk.write("empty.gif", "");
  // The script element must survive: an import copies bytes and does not look into them.
  const std::string svg_text = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>";
  auto svg = disk.write("logo.svg", svg_text);
  EXPECT_EQ(read_file(import(empty).value()), "");
  EXPECT_EQ(read_file(import(svg).value()), svg_text);
}

TEST_F(ImportImage, RefusesWhatIsNotAnImageFile) {
  disk.mkdir("folder.png");
  // Nobody ever writes to this pipe, so an import that opened it in blocking mode would hang the
  // test.
  ASSERT_EQ(::mkfifo((disk / "pipe.png").c_str(), 0600), 0);
  // "missing.txt" does not exist, yet the answer is about its type, which shows that the name is
  // judged before the disk is touched. The folder and the pipe have a good extension and are
  // caught only after opening.
  const struct {
    std::filesystem::path source;
    const char* want;
  } cases[] = {
      {disk / "missing.txt", "file type not allowed: .txt"},
      {disk / "noext", "file type not allowed: ."},
      {disk / "missing.png", "No such file or directory (os error 2)"},
      {disk / "folder.png", "not a file"},
      {disk / "pipe.png", "not a file"},
  };
  for (const auto& c : cases) EXPECT_EQ(import(c.source).error(), c.want) << c.source;
  EXPECT_TRUE(std::filesystem::is_empty(vault.path()));
}

TEST_F(ImportImage, TheCapIsTwentyMebibytes) {
  auto at_cap = disk / "at.png";
  auto over = disk / "over.png";
  // Growing an empty file fills it with zeros, which gives the exact sizes without holding 20 MB
  // in the test.
  std::filesystem::resize_file(disk.write("at.png", ""), 20971520);
  std::filesystem::resize_file(disk.write("over.png", ""), 20971521);
  EXPECT_EQ(import(over).error(), "image too large (20971521 bytes, cap is 20 MB)");
  EXPECT_TRUE(std::filesystem::is_empty(vault.path()));
  // The cap itself is allowed, since only sizes greater than it are refused.
  EXPECT_EQ(std::filesystem::file_size(import(at_cap).value()), 20971520u);
}

TEST_F(ImportImage, TheTargetFolderStaysInTheProject) {
  auto png = disk.write("x.png", "png");
  std::filesystem::create_directory_symlink(disk.path(), vault / "link");
  EXPECT_EQ(import(png, "", "link").error(), "path escapes vault");
  EXPECT_EQ(import(png, "", "../x").error(), "invalid folder path");
  // Here the disk folder is passed as the vault, though another folder is the open project.
  EXPECT_EQ(import_image(disk.path().string(), "", "", png.string()).error(),
            "That location is outside the open project.");
}

class OverwriteImage : public ImportImage {
 protected:
  Result overwrite(const std::filesystem::path& path, std::string_view bytes) {
    return overwrite_image(vault.path().string(), path.string(), bytes);
  }
};

TEST_F(OverwriteImage, ReplacesImagesInTheVaultOnly) {
  auto image = vault.write("a/pic.webp", "old");
  ASSERT_TRUE(overwrite(image, "new").has_value());
  EXPECT_EQ(read_file(image), "new");

  auto note = vault.write("a/note.md", "# note");
  vault.mkdir("a/dir.png");
  auto outside = disk.write("out.png", "outside");
  // The name is a good image name inside the vault; only the place it leads to is wrong.
  std::filesystem::create_symlink(outside, vault / "a/link.png");
  EXPECT_EQ(overwrite(note, "x").error(), "not an image in the vault");
  EXPECT_EQ(overwrite(vault / "a/dir.png", "x").error(), "not an image in the vault");
  EXPECT_EQ(overwrite(vault / "a/link.png", "x").error(), "path escapes vault");
  // Overwriting never creates a file: a missing target passes the type check and then fails in the
  // write.
  EXPECT_EQ(overwrite(vault / "a/gone.png", "x").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_file(note), "# note");
  EXPECT_EQ(read_file(outside), "outside");
}

TEST_F(OverwriteImage, TheSameBytesLeaveTheFileAlone) {
  auto image = vault.write("pic.png", "same");
  struct stat before {};
  ASSERT_EQ(::stat(image.c_str(), &before), 0);
  ASSERT_TRUE(overwrite(image, "same").has_value());
  struct stat after {};
  ASSERT_EQ(::stat(image.c_str(), &after), 0);
  // A new inode would mean the file was replaced by another, and a new modification time that it
  // was written in place.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

}  // namespace
}  // namespace wexa
