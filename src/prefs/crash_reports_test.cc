/*
 * Runs save_crash_report against a temporary data folder and checks the resulting
 * crash-reports.json directly, because the module has no function that reads reports back.
 */
#include "prefs/crash_reports.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

class CrashReports : public ::testing::Test {
 protected:
  // Parses the file from scratch on each call, so a test sees what is on disk; a damaged store
  // makes json::parse throw and the test fail.
  json stored() { return json::parse(read_file(t / "wexa/crash-reports.json")); }
  TempDir t;
  std::optional<fs::path> dir = t / "wexa";
};

TEST_F(CrashReports, KeepsTheNewest50NewestFirst) {
  // Saves messages "0" to "50", which is 51 reports for 50 places. Each goes in at the front, so
  // "50" ends up first, "0" is cut off the end and "1" becomes the last one kept.
  for (int i = 0; i < 51; ++i) ASSERT_EQ(save_crash_report(dir, {{"message", std::to_string(i)}}).value(), nullptr);
  auto reports = stored();
  ASSERT_EQ(reports.size(), 50u);
  EXPECT_EQ(reports.front()["message"], "50");
  EXPECT_EQ(reports.back()["message"], "1");
  struct stat st;
  ASSERT_EQ(::stat((t / "wexa/crash-reports.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CrashReports, AForeignStoreIsReplaced) {
  // Each old text fails a different condition: valid JSON that is not an array, a good array
  // behind a byte-order mark, an array cut short, and a file with no content.
  for (std::string old : {"{\"message\":\"x\"}", "\xEF\xBB\xBF[{\"message\":\"x\"}]", "[1,", ""}) {
    t.write("wexa/crash-reports.json", old);
    save_crash_report(dir, {{"stack", "s"}, {"message", "m"}});
    // Comparing the whole text shows that nothing of the old store survives. It also pins the key
    // order: "message" comes before "stack" although the report was built the other way round.
    EXPECT_EQ(read_file(t / "wexa/crash-reports.json"), "[\n  {\n    \"message\": \"m\",\n    \"stack\": \"s\"\n  }\n]\n")
        << old;
  }
}

TEST_F(CrashReports, StacksAreStoredWithoutTheSessionToken) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  const json report = {
      {"message", "boom at /t/" + token + "/assets/x.js"},
      {"stack", "at f (http://127.0.0.1:4000/t/" + token + "/assets/index.js:1:2)\nat g (http://127.0.0.1:4000/t/" +
                    token + "/assets/index.js:3:4)"},
      {"frames", {"/t/" + token + "/assets/a.js", "/t/short/assets/b.js", "/t/" + token + "0/assets/c.js"}}};
  ASSERT_EQ(save_crash_report(dir, report).value(), nullptr);
  const json kept = stored().front();
  EXPECT_EQ(kept["message"], "boom at /assets/x.js");
  EXPECT_EQ(kept["stack"], "at f (http://127.0.0.1:4000/assets/index.js:1:2)\nat g (http://127.0.0.1:4000/assets/index.js:3:4)");
  EXPECT_EQ(kept["frames"], json::array({"/assets/a.js", "/t/short/assets/b.js", "/t/" + token + "0/assets/c.js"}));
  EXPECT_EQ(read_file(t / "wexa/crash-reports.json").find(token + "/"), std::string::npos);
}

}  // namespace
}  // namespace wexa
