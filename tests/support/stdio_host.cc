/*
 * Runs the headless host as a child process with its stdin and stdout on pipes, and exchanges one
 * JSON object per line with it. A call takes the next id, writes the request and reads lines until
 * one carries that id. Reading goes through one buffer that outlives each call, so bytes after a
 * newline wait for the next read.
 */
#include "tests/support/stdio_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wexa::testing {

std::filesystem::path host_program() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "hosts" / "wexa-headless";
}

StdioHost::StdioHost(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  int in[2], out[2];
  // Close-on-exec keeps the child from inheriting the raw pipe ends; the dup2 copies on 0 and 1
  // lack that flag and survive. On failure the descriptors and pid stay -1, which the destructor
  // checks.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    // Variables that `env` overrides are left out here, so no name appears twice.
    if (!env.contains(std::string(entry.substr(0, entry.find('='))))) envs.emplace_back(entry);
  }
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::string program = host_program().string();
  std::vector<char*> argv{program.data()};
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Pointers are taken only once `envs` has stopped growing, since a reallocation could leave them
  // dangling.
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  // The parent then drops the child's ends; holding out[1] open would hide the end of output when
  // the host exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_ = in[1];
  from_ = out[0];
}

StdioHost::~StdioHost() {
  if (to_ >= 0) ::close(to_);
  if (pid_ > 0) {
    int status;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, &status, 0);
  }
  if (from_ >= 0) ::close(from_);
}

nlohmann::json StdioHost::call(const std::string& cmd, nlohmann::json args) {
  const int id = ++last_id_;
  send(cmd, std::move(args), id);
  auto got = answer(id);
  if (got.contains("timeout")) return {{"timeout", cmd}};
  return got;
}

void StdioHost::send(const std::string& cmd, nlohmann::json args, int id) {
  // Keeps later ids from call() above those chosen by the caller: after send with id 7, call()
  // uses 8.
  last_id_ = std::max(last_id_, id);
  std::string line = nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", std::move(args)}}.dump() + "\n";
  (void)!::write(to_, line.data(), line.size());
}

nlohmann::json StdioHost::answer(int id) {
  if (auto it = early_.find(id); it != early_.end()) {
    auto got = std::move(it->second);
    early_.erase(it);
    return got;
  }
  for (;;) {
    // The limit starts anew for each line, so a host that keeps sending events prolongs the wait.
    auto line = read_line(std::chrono::minutes(3));
    // Also taken when the host closes its output, not just when time runs out.
    if (!line) return {{"timeout", id}};
    // With exceptions off, bad JSON gives a discarded value, which the object test below skips.
    auto msg = nlohmann::json::parse(*line, nullptr, false);
    if (!msg.is_object() || !msg.contains("id") || !msg["id"].is_number_integer()) continue;
    if (msg["id"] == id) return msg;
    early_[msg["id"].get<int>()] = std::move(msg);
  }
}

std::optional<std::string> StdioHost::read_line(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The buffer is searched before the clock, so a line already received is returned even at the
    // deadline.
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

}  // namespace wexa::testing
