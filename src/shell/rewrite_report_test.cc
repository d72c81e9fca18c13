/*
 * Pins the exact text of both answers, the JSON of a finished rewrite and the sentence of a
 * stopped one, since callers pass these on as they stand.
 */
#include "shell/rewrite_report.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace wexa {
namespace {

TEST(RewriteReport, AnswersBothListsInThisKeyOrder) {
  RewriteReport report{{"/v/a.md", "/v/b.md"}, {"/v/bad.md"}};
  EXPECT_EQ(rewrite_report_json(report).dump(), R"({"changed":["/v/a.md","/v/b.md"],"skipped":["/v/bad.md"]})");
  // Empty lists are still written as [], so a reader finds both keys in every report.
  EXPECT_EQ(rewrite_report_json({}).dump(), R"({"changed":[],"skipped":[]})");
}

TEST(RewriteReport, AFailureHalfwayNamesTheFileAndWhatWasAlreadyWritten) {
  const IoError read_only = io_error_from(EROFS);
  const IoError full = io_error_from(ENOSPC);
  // The first two cases have no changed note and expect the bare error sentence. The others cover
  // "1 note" against "2 notes" and both kinds of work. The disk-full sentence names no file, so
  // there only the "stopped at" part tells where the rewrite ended.
  const struct {
    RewriteWork work;
    IoError error;
    std::vector<std::string> changed;
    const char* want;
  } cases[] = {
      {RewriteWork::TagRename, read_only, {}, "c.md is read-only or in use by another program."},
      {RewriteWork::LinkUpdate, full, {}, "There is no space left on the disk."},
      {RewriteWork::TagRename, read_only, {"/v/a.md"},
       "Wexa renamed the tag in 1 note, then stopped at /v/c.md: c.md is read-only or in use by another program. "
       "Already updated: /v/a.md."},
      {RewriteWork::TagRename, full, {"/v/a.md", "/v/b.md"},
       "Wexa renamed the tag in 2 notes, then stopped at /v/c.md: There is no space left on the disk. "
       "Already updated: /v/a.md, /v/b.md."},
      {RewriteWork::LinkUpdate, read_only_refusal(), {"/v/a.md", "/v/b.md"},
       "Wexa updated links in 2 notes, then stopped at /v/c.md: c.md is read-only or in use by another program. "
       "Already updated: /v/a.md, /v/b.md."},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_failure(c.work, c.changed, "/v/c.md", c.error), c.want) << c.error.text;
}

}  // namespace
}  // namespace wexa
