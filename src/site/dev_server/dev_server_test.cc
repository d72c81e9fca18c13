// The dev server commands against real children: node scripts run through the real npm as the
// site's `dev` script, and the dev-blog fixture's own Astro.
#include "site/dev_server/dev_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/http.h"
#include "platform/package_manager.h"
#include "platform/port_probe.h"
#include "platform/process.h"
#include "platform/process_accounting.h"
#include "tests/support/process_group.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr std::uint16_t kSitePort = 4377;  // server.port of tests/fixtures/dev-blog

std::string env_path() { return std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"; }

class DevServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_search_path(env_path());
    set_open_project(tmp_.path(), std::nullopt);
  }
  void TearDown() override {
    stop_dev_server(state_);
    set_accounting_fails(false);
    set_program_search_path(env_path());
    set_http_allow_loopback(false);
  }

  // A site whose `dev` script is `node dev.js`, with an (empty) node_modules.
  fs::path script_site(const std::string& js, const std::string& name = "site") {
    tmp_.write(name + "/package.json", R"({"name":"s","version":"1.0.0","scripts":{"dev":"node dev.js"}})");
    tmp_.write(name + "/dev.js", js);
    return tmp_.mkdir(name + "/node_modules").parent_path();
  }

  std::uint32_t start(const fs::path& root, const std::string& pm = "npm") {
    auto pid = start_dev_server(state_, root.string(), pm);
    EXPECT_TRUE(pid.has_value()) << (pid ? "" : pid.error());
    return pid ? pid->get<std::uint32_t>() : 0;
  }

  ordered_json status() {
    auto s = dev_server_status(state_);
    EXPECT_TRUE(s.has_value());
    return s ? *s : ordered_json();
  }

  // Polls the status (every `step`, up to a minute) until `done` holds; answers the last one.
  template <class Pred>
  ordered_json wait_status(Pred done, std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
    ordered_json s;
    for (int i = 0; i < 60000 / step.count(); ++i) {
      s = status();
      if (done(s)) break;
      std::this_thread::sleep_for(step);
    }
    return s;
  }

  ordered_json wait_state(const char* word, std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
    return wait_status([&](const ordered_json& s) { return s["state"] == word; }, step);
  }

  std::vector<std::string> log() { return dev_server_log(*state_.log).get<std::vector<std::string>>(); }

  TempDir tmp_;
  DevServerState state_;
  // npm's own banner would sit among the script's lines.
  ScopedEnv quiet_npm_{"npm_config_loglevel", "silent"};
};

TEST_F(DevServerTest, AnEndedScriptIsExitedWithItsCodeAndItsLast80Lines) {
  auto root = script_site("for (let i = 1; i <= 200; i++) console.log('line ' + i);\nprocess.exitCode = 3;\n");
  auto first = start(root);
  wait_state("exited");
  // An ended server of the same root is replaced by a new one.
  EXPECT_NE(start(root), first);
  auto s = wait_state("exited");
  EXPECT_EQ(s["exitCode"], 3);
  EXPECT_EQ(s["lastLine"], "line 200");
  EXPECT_EQ(s["port"], nullptr);
  auto lines = log();
  ASSERT_EQ(lines.size(), 80u);
  EXPECT_EQ(lines.front(), "line 121");
  EXPECT_EQ(lines.back(), "line 200");
}

TEST_F(DevServerTest, TheChildGetsCiTrueNoAgentVariablesNoStdinAndTheRootAsItsFolder) {
  std::vector<std::unique_ptr<ScopedEnv>> agent;
  for (auto name : agent_env_names) agent.push_back(std::make_unique<ScopedEnv>(name.data(), "1"));
  ScopedEnv ci("CI", "false");
  auto root = script_site(
      "const fs = require('fs');\n"
      "fs.writeFileSync('env.json', JSON.stringify({env: process.env, stdin: fs.readlinkSync('/proc/self/fd/0'),"
      " cwd: process.cwd()}));\n");
  start(root);
  wait_state("exited");
  auto dump = json::parse(testing::read_file(root / "env.json"));
  EXPECT_EQ(dump["env"]["CI"], "true");
  for (auto name : agent_env_names) EXPECT_FALSE(dump["env"].contains(std::string(name))) << name;
  EXPECT_EQ(dump["stdin"], "/dev/null");
  EXPECT_EQ(dump["cwd"], root.string());
}

TEST_F(DevServerTest, BlankLinesRefreshQuietSecsAndLongLinesAreCut) {
  // Prints one line, waits for the file `go`, then blank and escape-only lines, then 1 MiB
  // without a line feed.
  auto root = script_site(
      "const fs = require('fs');\n"
      "console.log('first');\n"
      "const t = setInterval(() => {\n"
      "  if (!fs.existsSync('go')) return;\n"
      "  clearInterval(t);\n"
      "  process.stdout.write('\\n   \\n\\x1b[0m\\n\\x1b[2K\\r\\n');\n"
      "  setTimeout(() => process.stdout.write('x'.repeat(1 << 20)), 300);\n"
      "}, 20);\n");
  // Unmeasured, so that only output moves the server's last activity.
  set_accounting_fails(true);
  start(root);
  wait_status([](const ordered_json& s) { return s["lastLine"] == "first"; });
  advance_dev_clock(std::chrono::seconds(30));
  EXPECT_GE(status()["quietSecs"].get<std::uint64_t>(), 30u);
  std::ofstream(root / "go") << "";
  auto s = wait_status([](const ordered_json& s) { return s["quietSecs"].get<std::uint64_t>() < 30; });
  EXPECT_LT(s["quietSecs"].get<std::uint64_t>(), 30u);
  EXPECT_EQ(log(), std::vector<std::string>{"first"});
  wait_state("exited");
  auto lines = log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], std::string(65536, 'x'));
}

// Another program's listener on a free loopback port; the caller closes `fd`.
struct HeldPort {
  int fd = -1;
  int port = 0;
};

HeldPort hold_loopback_port() {
  HeldPort held;
  held.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(held.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(held.fd, 8) != 0) return held;
  socklen_t len = sizeof addr;
  ::getsockname(held.fd, reinterpret_cast<sockaddr*>(&addr), &len);
  held.port = ntohs(addr.sin_port);
  return held;
}

TEST_F(DevServerTest, AnEndedServerIsNeverReadyOnAPortAnotherProgramHolds) {
  auto [fd, port] = hold_loopback_port();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(probe_port(static_cast<std::uint16_t>(port)));

  auto root = script_site("console.log('  Local    http://localhost:" + std::to_string(port) + "/');\n");
  auto pid = start(root);
  // While it runs it may well count as ready; once it has ended it never does.
  for (int i = 0; i < 3000 && log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(testing::group_ends(static_cast<pid_t>(pid)));
  std::vector<std::string> seen;
  auto s = wait_status([&](const ordered_json& s) {
    seen.push_back(s["state"]);
    return s["state"] != "starting";
  });
  EXPECT_EQ(s["state"], "exited");
  EXPECT_EQ(s["exitCode"], 0);
  EXPECT_EQ(s["port"], port);
  for (const auto& word : seen) EXPECT_NE(word, "ready");
  ::close(fd);
}

TEST_F(DevServerTest, AServerWhoseMainThreadEndedIsExitedWithItsCodeNotReadyNorStalled) {
  // The stand-in npm prints its line, then its main thread ends while a second thread keeps the
  // process for 300 ms more: /proc shows the leader as a zombie, the kernel reports no exit yet.
  auto bin = tmp_.mkdir("bin");
  fs::create_symlink(WEXA_MAIN_THREAD_ENDS_FIRST, bin / "npm");
  set_program_search_path(bin.string());
  auto held = hold_loopback_port();
  ASSERT_NE(held.port, 0);
  auto root = script_site("");
  for (std::string line : {"  Local    http://localhost:" + std::to_string(held.port) + "/", std::string("hello")}) {
    ScopedEnv printed("WEXA_HELPER_LINE", line);
    auto pid = start(root);
    for (int i = 0; i < 3000 && log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(testing::group_ends(static_cast<pid_t>(pid)));
    // Quiet long enough to count as stalled, had it still run.
    advance_dev_clock(std::chrono::seconds(200));
    for (int i = 0; i < 2; ++i) {
      auto s = status();
      EXPECT_EQ(s["state"], "exited") << line;
      EXPECT_EQ(s["exitCode"], 3) << line;
      EXPECT_EQ(s["lastLine"], line);
    }
  }
  ::close(held.fd);
}

TEST_F(DevServerTest, ASilentIdleServerStallsAfter60MeasuredOr180UnmeasuredSeconds) {
  // npm's and node's own start-up is work the measure counts; on a loaded machine it lasts past
  // the first fake 30 seconds, so the clock starts once the script says it has gone idle.
  auto root = script_site("require('fs').writeFileSync('idle', '');\nsetInterval(() => {}, 1 << 30);\n");
  start(root);
  for (int i = 0; i < 6000 && !fs::exists(root / "idle"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(root / "idle"));
  auto s = status();
  EXPECT_EQ(s["state"], "starting");
  EXPECT_EQ(s["measured"], true);
  advance_dev_clock(std::chrono::seconds(30));
  EXPECT_EQ(status()["state"], "starting");
  advance_dev_clock(std::chrono::seconds(31));
  s = status();
  EXPECT_EQ(s["state"], "stalled");
  EXPECT_GE(s["quietSecs"].get<std::uint64_t>(), 60u);

  set_accounting_fails(true);
  ASSERT_EQ(*stop_dev_server(state_), nullptr);
  start(root);
  advance_dev_clock(std::chrono::seconds(61));
  s = status();
  EXPECT_EQ(s["state"], "starting");
  EXPECT_EQ(s["measured"], false);
  advance_dev_clock(std::chrono::seconds(120));
  EXPECT_EQ(status()["state"], "stalled");
}

TEST_F(DevServerTest, BadInputAnswersItsSentenceAndStartsNothing) {
  auto root = script_site("setInterval(() => {}, 1 << 30);\n");
  auto other = script_site("setInterval(() => {}, 1 << 30);\n", "other");
  tmp_.write("bare/package.json", R"({"scripts":{"dev":"astro dev"}})");
  TempDir outside;
  struct Case {
    std::string root, pm, sentence;
  } cases[] = {
      {root.string(), "PNPM", "unsupported package manager"},
      {root.string(), "npm; rm -rf ~", "unsupported package manager"},
      {(tmp_ / "bare").string(), "npm", "Dependencies missing. Run `npm install` in:\n" + (tmp_ / "bare").string()},
      {outside.path().string(), "npm", "That location is outside the open project."},
  };
  for (const auto& c : cases) {
    // A server of another root is stopped and the log emptied even when the new start fails.
    start(other);
    auto answer = start_dev_server(state_, c.root, c.pm);
    ASSERT_FALSE(answer.has_value()) << c.pm;
    EXPECT_EQ(answer.error(), c.sentence);
    EXPECT_EQ(status()["state"], "stopped") << c.sentence;
    EXPECT_TRUE(log().empty());
  }

  TempDir empty_bin;
  set_program_search_path(empty_bin.path().string());
  auto answer = start_dev_server(state_, root.string(), "bun");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(),
            "`bun` was not found on PATH. Install it, or choose another package manager in Settings → Content, "
            "then try again.");
}

TEST_F(DevServerTest, AProgramPlantedInTheProjectNeverRuns) {
  auto root = script_site("require('fs').writeFileSync('ran', 'dev');\n");
  tmp_.write("site/npm", "#!/bin/sh\necho planted > planted\n");
  fs::permissions(root / "npm", fs::perms::owner_all);
  set_program_search_path(".:" + env_path());
  ::chdir(root.c_str());
  start(root);
  wait_state("exited");
  ::chdir("/");
  EXPECT_EQ(testing::read_file(root / "ran"), "dev");
  EXPECT_FALSE(fs::exists(root / "planted"));
}

// The fixture site's own Astro, on a fixed port: one test, so nothing else holds the port.
std::optional<int> http_status(std::uint16_t port) {
  HttpRequest request;
  request.url = "http://localhost:" + std::to_string(port) + "/";
  request.timeout = std::chrono::seconds(20);
  auto got = http_get(request);
  if (!got) return std::nullopt;
  return got->head.status;
}

bool any_process_in(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code link_ec;
    auto cwd = fs::read_symlink(it->path() / "cwd", link_ec);
    if (!link_ec && (cwd == folder || cwd.string().starts_with(folder.string() + "/"))) return true;
  }
  return false;
}

TEST_F(DevServerTest, TheSiteRunsIsStoppedWholeAndMovesOffATakenPort) {
  fs::path fixture = fs::path(WEXA_SOURCE_DIR) / "tests/fixtures/dev-blog";
  ASSERT_TRUE(fs::exists(fixture / "node_modules/astro"))
      << "the dev-blog fixture has no node_modules: run scripts/setup.sh";
  ASSERT_FALSE(probe_port(kSitePort)) << "something already listens on " << kSitePort;
  fs::path root = tmp_ / "dev-blog";
  ProcessSpec copy;
  copy.program = "/bin/cp";
  copy.args = {"-a", fixture.string(), root.string()};
  ASSERT_EQ(run_process(copy)->exit_code, 0);
  ScopedEnv no_telemetry("ASTRO_TELEMETRY_DISABLED", "1");
  set_http_allow_loopback(true);

  auto pid = start(root);
  auto s = wait_state("ready", std::chrono::milliseconds(600));
  ASSERT_EQ(s["state"], "ready") << s.dump() << "\n" << dev_server_log(*state_.log).dump(1);
  EXPECT_EQ(s["port"], kSitePort);
  EXPECT_EQ(http_status(kSitePort), 200);
  // Astro logs the request after answering it, and the line reaches the log on the reader's
  // thread: the log is taken once it holds that line, so nothing the site prints later is
  // taken for a line that starting again or stopping added.
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    lines = log();
    if (std::ranges::any_of(lines, [](const std::string& l) { return l.find("[200] /") != std::string::npos; })) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(start(root), pid);
  EXPECT_EQ(log().size(), lines.size());

  EXPECT_EQ(*stop_dev_server(state_), nullptr);
  EXPECT_FALSE(probe_port(kSitePort));
  EXPECT_EQ(testing::live_group_members(static_cast<pid_t>(pid)), 0);
  EXPECT_FALSE(any_process_in(root));
  EXPECT_EQ(status()["state"], "stopped");
  EXPECT_EQ(log(), lines);
  EXPECT_EQ(*stop_dev_server(state_), nullptr);

  // Dual-stack, so both addresses of localhost are taken.
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int off = 0, on = 1;
  ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  any.sin6_port = htons(kSitePort);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  start(root);
  s = wait_state("ready", std::chrono::milliseconds(600));
  ASSERT_EQ(s["state"], "ready") << s.dump() << "\n" << dev_server_log(*state_.log).dump(1);
  auto moved = s["port"].get<std::uint16_t>();
  EXPECT_NE(moved, kSitePort);
  EXPECT_EQ(http_status(moved), 200);
  stop_dev_server(state_);
  EXPECT_TRUE(probe_port(kSitePort));
  ::close(fd);
}

TEST(DevServerOrphans, ReapRemovesTheOldRecordAndIgnoresEverythingElse) {
  TempDir dir;
  dir.write("dev-server.json", "{}");
  reap_orphan_dev_server(dir.path());
  EXPECT_FALSE(fs::exists(dir / "dev-server.json"));
  reap_orphan_dev_server(dir.path());
  reap_orphan_dev_server(std::nullopt);
}

}  // namespace
}  // namespace wexa
