/*
 * Exercises port detection, line splitting with its limits, and the generation check through
 * direct calls and a plain pipe, with no dev server running.
 */
#include "site/dev_server/dev_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace wexa {
namespace {

TEST(DevLog, DetectsTheAnnouncedPort) {
  struct Case {
    std::string line;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"  Local    http://localhost:4321/", 4321},
      {"Local: http://127.0.0.1:3000", 3000},
      {"Local http://[::1]:8080/", 8080},
      {"Network http://localhost:4321/", std::nullopt},
      {"local http://localhost:4321/", std::nullopt},
      {"Local localhost:70000 http://127.0.0.1:5000", 5000},
      {"Local http://localhost:\x1b[1m4321", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_announced_port(c.line), c.port) << c.line;
}

TEST(DevLog, KeepsTheLast80NonBlankLinesAndCutsLongOnes) {
  auto log = std::make_shared<DevLog>();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The pump is called directly, without start_output_readers, so the count it lowers at the end
  // is set by hand.
  log->readers = 1;
  // Must be reading before the write below: the text is over 1 MiB, more than a pipe normally
  // holds, so the write blocks until someone drains it.
  std::thread reader([&] { pump_dev_server_log(fds[0], log, 0); });
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n\n\x1b[0m\n";
  text += std::string(1 << 20, 'x');
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  reader.join();
  ASSERT_EQ(log->lines.size(), 80u);
  // 200 numbered lines and the long one make 201 non-blank lines; keeping 80 drops the first 121.
  EXPECT_EQ(log->lines[0], "line 122");
  EXPECT_EQ(log->lines[78], "line 200");
  EXPECT_EQ(log->lines[79], std::string(65536, 'x'));
  EXPECT_EQ(log->readers, 0);
  EXPECT_TRUE(log->last_output.has_value());
}

TEST(DevLog, LinesOfAnEarlierGenerationAreDropped) {
  DevLog log;
  log.generation = 2;
  // A valid announcement, so the empty port shows that the generation check comes before
  // detection.
  record_dev_line(log, 1, "Local http://localhost:1234/\n");
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(log.port);
  EXPECT_FALSE(log.last_output);
}

}  // namespace
}  // namespace wexa
