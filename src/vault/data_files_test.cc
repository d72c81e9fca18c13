/*
 * Checks that writing an image or a data file through a folder link that leaves the vault is
 * refused with nothing made on the far side, and that an image whose name is taken moves on to the
 * next numbered one.
 */
#include "vault/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

TEST(DataFiles, NothingIsMadeThroughAFolderLinkLeadingOut) {
  TempDir vault, outside;
  fs::create_directory_symlink(outside.path(), vault / "out");
  set_open_project(vault.path(), std::nullopt);
  const auto v = vault.path().string();
  EXPECT_EQ(write_binary_file(v, "out/pics", "a.png", "x").error(), "path escapes vault");
  EXPECT_EQ(write_binary_file(v, "out", "a.png", "x").error(), "path escapes vault");
  EXPECT_EQ(write_data_file(v, "out/deep/x.json", "{}").error(), "path escapes vault");
  EXPECT_TRUE(fs::is_empty(outside.path()));

  // A name taken by a folder or a link is passed over, never written through.
  vault.mkdir("images/shot.png");
  // planted.png is never made, so this link dangles: a check that followed links would take
  // shot-1.png for a free name.
  fs::create_symlink(outside / "planted.png", vault / "images/shot-1.png");
  auto stored = write_binary_file(v, "images", "Shot.png", "png");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, (vault / "images/shot-2.png").string());
  EXPECT_EQ(read_file(vault / "images/shot-2.png"), "png");
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

}  // namespace
}  // namespace wexa
