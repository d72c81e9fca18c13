#include "shell/rewrite_report.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

TEST(RewriteReport, AnswersBothListsInThisKeyOrder) {
  RewriteReport report{{"/v/a.md", "/v/b.md"}, {"/v/bad.md"}};
  EXPECT_EQ(rewrite_report_json(report).dump(), R"({"changed":["/v/a.md","/v/b.md"],"skipped":["/v/bad.md"]})");
  EXPECT_EQ(rewrite_report_json({}).dump(), R"({"changed":[],"skipped":[]})");
}

TEST(RewriteReport, AFailureHalfwayNamesTheFileAndWhatWasAlreadyWritten) {
  const IoError denied{13, "Permission denied (os error 13)"};
  const struct {
    RewriteWork work;
    std::vector<std::string> changed;
    const char* want;
  } cases[] = {
      {RewriteWork::TagRename, {}, "Permission denied (os error 13)"},
      {RewriteWork::TagRename, {"/v/a.md"},
       "Wexa renamed the tag in 1 note, then could not write /v/c.md: Permission denied (os error 13). "
       "Already updated: /v/a.md."},
      {RewriteWork::TagRename, {"/v/a.md", "/v/b.md"},
       "Wexa renamed the tag in 2 notes, then could not write /v/c.md: Permission denied (os error 13). "
       "Already updated: /v/a.md, /v/b.md."},
      {RewriteWork::LinkUpdate, {"/v/a.md", "/v/b.md"},
       "Wexa updated links in 2 notes, then could not write /v/c.md: Permission denied (os error 13). "
       "Already updated: /v/a.md, /v/b.md."},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_failure(c.work, c.changed, "/v/c.md", denied), c.want);
  EXPECT_EQ(rewrite_failure(RewriteWork::LinkUpdate, {"/v/a.md"}, "/v/c.md", read_only_refusal()),
            "Wexa updated links in 1 note, then could not write /v/c.md: permission denied. Already updated: /v/a.md.");
}

}  // namespace
}  // namespace wexa
