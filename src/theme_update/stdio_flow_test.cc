// A whole theme update through the headless host over --stdio: prepare, apply, install,
// build, finish and undo on a real repository, releases from a loopback server, and a fake
// pnpm on the host's search path.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include <gtest/gtest.h>

#include "shell/result.h"
#include "tests/support/git_repos.h"
#include "tests/support/http_server.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

extern char** environ;

namespace wexa {
namespace {

using testing::HttpServer;
using testing::read_file;
using Reply = HttpServer::Reply;

std::filesystem::path host_program() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "hosts" / "wexa-headless";
}

// The host with its stdin and stdout on pipes; requests go one at a time.
class StdioHost {
 public:
  StdioHost(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
      std::string_view entry(*e);
      if (!env.contains(std::string(entry.substr(0, entry.find('='))))) envs.emplace_back(entry);
    }
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> argv{const_cast<char*>(host_program().c_str())};
    std::string program = host_program().string();
    argv[0] = program.data();
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~StdioHost() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) {
      int status;
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, &status, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  pid_t pid() const { return pid_; }

  /// Sends one request and answers its answer line, events skipped.
  nlohmann::json call(const std::string& cmd, nlohmann::json args) {
    const int id = ++last_id_;
    send(cmd, std::move(args), id);
    for (;;) {
      auto line = read_line(std::chrono::minutes(3));
      if (!line) return {{"timeout", cmd}};
      auto msg = nlohmann::json::parse(*line, nullptr, false);
      if (msg.is_object() && msg.value("id", -1) == id) return msg;
    }
  }
  void send(const std::string& cmd, nlohmann::json args, int id) {
    std::string line = nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", std::move(args)}}.dump() + "\n";
    (void)!::write(to_, line.data(), line.size());
  }

 private:
  std::optional<std::string> read_line(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        auto line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int last_id_ = 0;
  std::string buffer_;
};

std::string release_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<testing::ZipEntry> entries;
  for (const auto& [path, data] : files) entries.push_back({"r/" + path, data});
  return testing::make_zip(entries);
}

class ThemeStdioFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(host_program())) GTEST_SKIP() << "no headless host beside the tests";
    site = repos.a();
    repos.sh(site, "printf '%s' '{\"name\":\"site\",\"version\":\"1.0.0\"}' > package.json && mkdir -p src && "
                   "printf 'one\\ntwo\\nthree\\nfour\\nfive\\n' > src/a.ts && echo lock1 > pnpm-lock.yaml && "
                   "git add -A && git commit -qm site && printf 'one mine\\ntwo\\nthree\\nfour\\nfive\\n' > src/a.ts");
    server.route("GET", "/rs/latest", Reply{200, R"({"version":"1.1.0"})", "application/json"});
    server.route("GET", "/rs/download", [this](const HttpServer::Request& r) {
      if (r.target.find("version=1.0.0") != std::string::npos)
        return Reply{200, base, "application/zip", {{"x-version", "1.0.0"}}};
      return Reply{200, fresh, "application/zip", {{"x-version", "1.1.0"}}};
    });
    auto pnpm = bin.write("pnpm",
                          "#!/bin/sh\n"
                          "[ \"$1\" = --version ] && { echo 9.0.0; exit 0; }\n"
                          "echo $$ > \"$PNPM_PID_FILE\"\n"
                          "[ -n \"$FAKE_SLEEP\" ] && { sleep $FAKE_SLEEP & wait; }\n"
                          "case \"$1\" in install) echo lock2 > pnpm-lock.yaml; echo installed;;\n"
                          "  run) mkdir -p dist && echo built > dist/x; echo built;; esac\n");
    ::chmod(pnpm.c_str(), 0755);
  }
  std::map<std::string, std::string> host_env(bool sleeping = false) const {
    std::map<std::string, std::string> env = {{"WEXA_THEME_RELEASES_URL", server.url("/rs")},
                                              {"SHELL", "/nonexistent"},
                                              {"PATH", bin.path().string() + ":/usr/bin:/bin"},
                                              {"PNPM_PID_FILE", (bin / "pid").string()}};
    if (sleeping) env["FAKE_SLEEP"] = "120";
    return env;
  }
  std::vector<std::string> host_args() const {
    return {"--stdio", "--vault", site.string(), "--config-dir", config.path().string(), "--allow-loopback"};
  }

  testing::GitRepos repos;
  testing::TempDir bin;
  testing::TempDir config;
  HttpServer server;
  std::filesystem::path site;
  std::string base = release_zip({{"package.json", R"({"name":"site","version":"1.0.0"})"},
                                  {"src/a.ts", "one\ntwo\nthree\nfour\nfive\n"}});
  std::string fresh = release_zip({{"package.json", R"({"name":"site","version":"1.1.0"})"},
                                   {"src/a.ts", "one\ntwo\nthree\nfour\nfive theme\n"},
                                   {"src/new.ts", "new\n"}});
};

TEST_F(ThemeStdioFlow, PrepareApplyRunFinishUndo) {
  StdioHost host(host_args(), host_env());
  const std::string root = site.string();
  ASSERT_TRUE(host.call("list_vault", {{"path", root}}).contains("ok"));
  auto plan = host.call("theme_prepare", {{"root", root}, {"choice", "fenwa"}, {"content", nullptr}});
  ASSERT_TRUE(plan.contains("ok")) << plan.dump();
  EXPECT_EQ(plan["ok"]["merged"], nlohmann::json::array({"src/a.ts"}));
  EXPECT_EQ(plan["ok"]["added"], nlohmann::json::array({"src/new.ts"}));
  auto applied = host.call("theme_apply", {{"root", root}});
  ASSERT_TRUE(applied.contains("ok")) << applied.dump();
  EXPECT_EQ(read_file(site / "src/a.ts"), "one mine\ntwo\nthree\nfour\nfive theme\n");
  for (const char* step : {"install", "build"}) {
    auto ran = host.call("theme_run", {{"root", root}, {"packageManager", "pnpm"}, {"step", step}});
    EXPECT_TRUE(ran.contains("ok")) << ran.dump();
  }
  auto finished = host.call("theme_finish", {{"root", root},
                                             {"touched", applied["ok"]["touched"]},
                                             {"added", applied["ok"]["added"]},
                                             {"message", "Update Fenwa to 1.1.0"}});
  ASSERT_TRUE(finished.contains("ok")) << finished.dump();
  EXPECT_EQ(finished["ok"]["touched"], nlohmann::json::array({"package.json", "pnpm-lock.yaml", "src/a.ts", "src/new.ts"}));
  auto undone = host.call("theme_undo", {{"root", root},
                                         {"before", applied["ok"]["before"]},
                                         {"touched", finished["ok"]["touched"]},
                                         {"added", finished["ok"]["added"]},
                                         {"committed", true},
                                         {"message", "Undo the Fenwa 1.1.0 update"}});
  EXPECT_EQ(undone.dump(), R"({"id":7,"ok":null})");
  EXPECT_EQ(repos.sh(site, "git log --format=%s"),
            "Undo the Fenwa 1.1.0 update\nUpdate Fenwa to 1.1.0\nBefore theme update\nsite\nfirst\n");
  EXPECT_EQ(read_file(site / "src/a.ts"), "one mine\ntwo\nthree\nfour\nfive\n");
  EXPECT_EQ(read_file(site / "pnpm-lock.yaml"), "lock1\n");
  EXPECT_EQ(read_file(site / "package.json"), R"({"name":"site","version":"1.0.0"})");
  EXPECT_FALSE(std::filesystem::exists(site / "src/new.ts"));
  EXPECT_EQ(repos.sh(site, "git status --porcelain"), "?? dist/\n");
  EXPECT_TRUE(std::filesystem::exists(config / "theme-releases/fenwa-1.1.0.zip"));
}

TEST_F(ThemeStdioFlow, AKilledHostLeavesNoStepRunning) {
  StdioHost host(host_args(), host_env(/*sleeping=*/true));
  ASSERT_TRUE(host.call("list_vault", {{"path", site.string()}}).contains("ok"));
  host.send("theme_run", {{"root", site.string()}, {"packageManager", "pnpm"}, {"step", "install"}}, 99);
  std::string pid;
  for (int i = 0; i < 200 && (pid = read_file(bin / "pid")).empty(); ++i) ::usleep(50000);
  ASSERT_FALSE(pid.empty());
  const pid_t group = std::stoi(pid);
  EXPECT_GT(testing::live_group_members(group), 0);
  ASSERT_EQ(::kill(host.pid(), SIGKILL), 0);
  EXPECT_TRUE(testing::group_ends(group));
}

}  // namespace
}  // namespace wexa
