#include "hosts/stdio_host.h"

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "shell/wire.h"
#include "site/dev_server/dev_server.h"

namespace wexa {
namespace {

std::mutex out_mutex;

void write_line(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::string buf = line + "\n";
  const char* p = buf.data();
  std::size_t left = buf.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void answer_request_line(const std::string& line, Dispatcher& dispatcher, ShellPlugins& plugins, App& app,
                         const std::function<void(const std::string&)>& write) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  json msg = json::parse(line, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) {
    write(answer_line(nullptr, fail("a request line must be one JSON object")));
    return;
  }
  json id = msg.value("id", json());
  if (!msg.contains("cmd") || !msg["cmd"].is_string()) {
    write(answer_line(id, fail("a request needs a \"cmd\" string")));
    return;
  }
  std::string cmd = msg["cmd"];
  json args = msg.value("args", json::object());
  route_call(dispatcher, plugins, app, cmd, std::move(args), [id, write](Result r) { write(answer_line(id, r)); });
}

int run_stdio_host(Dispatcher& dispatcher, ShellPlugins& plugins, App& app) {
  app.emit = [](std::string_view event, const ordered_json& payload) { write_line(event_line(event, payload)); };
  // SIGINT and SIGTERM are blocked in every thread (see main); one waits for them so that the
  // dev server's process group goes with the host.
  std::thread([] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    stop_dev_server_at_exit();
    _exit(128 + sig);
  }).detach();
  std::string line;
  while (std::getline(std::cin, line)) answer_request_line(line, dispatcher, plugins, app, write_line);
  dispatcher.drain();
  stop_dev_server_at_exit();
  return 0;
}

}  // namespace wexa
