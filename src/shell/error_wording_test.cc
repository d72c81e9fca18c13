/*
 * Pins the exact wording of each sentence, since users read it as is. Errors are built with the
 * io_error helpers, so those are checked along the way, and the last test looks at their text
 * directly.
 */
#include "shell/error_wording.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace wexa {
namespace {

// Several codes share one sentence. The row with code 0 and a foreign text shows that a missing
// code alone is not taken for a read-only refusal.
TEST(DescribeIoError, OneSentencePerKind) {
  const struct { IoError error; const char* want; } cases[] = {
      {io_error_from(ENOENT), "a.md is no longer where Wexa left it."},
      {io_error_from(ENOTDIR), "a.md is no longer where Wexa left it."},
      {io_error_from(EACCES), "a.md is read-only or in use by another program."},
      {io_error_from(EPERM), "a.md is read-only or in use by another program."},
      {io_error_from(EROFS), "a.md is read-only or in use by another program."},
      {read_only_refusal(), "a.md is read-only or in use by another program."},
      {io_error_from(EBUSY), "a.md is open in another program."},
      {io_error_from(ETXTBSY), "a.md is open in another program."},
      {io_error_from(ENOSPC), "There is no space left on the disk."},
      {io_error_from(EDQUOT), "There is no space left on the disk."},
      {io_error_from(EIO), "Wexa could not write a.md."},
      {IoError{0, "something else"}, "Wexa could not write a.md."},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_io_error(c.error, "/v/notes/a.md"), c.want) << c.error.text;
}

TEST(DescribeTooLarge, SaysTheCapInTheUnitItIsAWholeNumberOf) {
  // The size is one byte over the cap of 16777216. It stays in bytes, because rounded to MiB it
  // would look equal to the cap.
  EXPECT_EQ(describe_too_large("This note", "open", 16777217, 16u << 20),
            "This note is too large to open (16777217 bytes, cap is 16 MiB).");
  // 65536 is not a whole number of MiB but is exactly 64 KiB.
  EXPECT_EQ(describe_too_large("The list", "keep", 70000, 64u << 10), "The list is too large to keep (70000 bytes, cap is 64 KiB).");
  EXPECT_EQ(describe_too_large("A name", "use", 300, 255), "A name is too large to use (300 bytes, cap is 255 bytes).");
}

TEST(DescribeIoError, NamesTheFileOrTheWholePath) {
  EXPECT_EQ(describe_io_error(io_error_from(EIO), "/"), "Wexa could not write /.");
  // The path ends in ".." and the sentence adds its own full stop, hence three dots.
  EXPECT_EQ(describe_io_error(io_error_from(EIO), "/v/x/.."), "Wexa could not write /v/x/...");
  EXPECT_EQ(describe_io_error(io_error_from(EIO), "/v/notes/"), "Wexa could not write notes.");
  // A lone E9 byte is not valid UTF-8 and is shown as the replacement character.
  EXPECT_EQ(describe_io_error(io_error_from(EIO), "/v/caf\xE9.md"), "Wexa could not write caf\uFFFD.md.");
  EXPECT_EQ(io_error_message("/v/a.md", std::nullopt), std::nullopt);
  EXPECT_EQ(io_error_message("/v/a.md", io_error_from(ENOENT)), "a.md is no longer where Wexa left it.");
}

// The numbers 2 and 13 are the Linux values of ENOENT and EACCES. A refusal has code 0 and no "(os
// error ...)" ending.
TEST(SystemErrorText, IsTheSystemMessageWithItsCode) {
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_from(EACCES).text, "Permission denied (os error 13)");
  EXPECT_EQ(read_only_refusal().code, 0);
  EXPECT_EQ(read_only_refusal().text, "permission denied");
}

}  // namespace
}  // namespace wexa
