// The dev server on the dev-blog fixture (its own Astro): the time from start_dev_server to
// "ready", dev_server_status on the running server, and the time from stop_dev_server to a free
// port. Targets: status p99 under 5 ms, stop to free port under 1 s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/port_probe.h"
#include "platform/process.h"
#include "site/dev_server/dev_server.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kSitePort = 4377;  // server.port of tests/fixtures/dev-blog
constexpr int kStatusCalls = 1000;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  // scripts/bench.sh runs the benchmarks from the repository's root.
  const fs::path fixture = fs::absolute("tests/fixtures/dev-blog");
  if (!fs::exists(fixture / "node_modules/astro")) {
    std::fprintf(stderr, "no %s/node_modules: run from the repository root after scripts/setup.sh\n",
                 fixture.c_str());
    return 1;
  }
  if (wexa::probe_port(kSitePort)) {
    std::fprintf(stderr, "something already listens on port %u\n", kSitePort);
    return 1;
  }
  wexa::testing::TempDir tmp;
  const fs::path root = tmp / "dev-blog";
  wexa::ProcessSpec copy;
  copy.program = "/bin/cp";
  copy.args = {"-a", fixture.string(), root.string()};
  if (auto done = wexa::run_process(copy); !done || done->exit_code != 0) {
    std::fprintf(stderr, "could not copy the fixture\n");
    return 1;
  }
  ::setenv("ASTRO_TELEMETRY_DISABLED", "1", 1);
  wexa::set_open_project(tmp.path(), std::nullopt);
  wexa::DevServerState state;
  // The login shell's PATH is read once per process, on the first search; not part of a start.
  (void)wexa::find_program("npm");

  auto start = Clock::now();
  auto pid = wexa::start_dev_server(state, root.string(), "npm");
  if (!pid) {
    std::fprintf(stderr, "start_dev_server: %s\n", pid.error().c_str());
    return 1;
  }
  std::string word;
  while (ms_since(start) < 60000) {
    word = (*wexa::dev_server_status(state))["state"].get<std::string>();
    if (word == "ready" || word == "exited") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double to_ready = ms_since(start);
  if (word != "ready") {
    std::fprintf(stderr, "the server did not get ready (%s):\n%s\n", word.c_str(),
                 wexa::dev_server_log(*state.log).dump(1).c_str());
    wexa::stop_dev_server(state);
    return 1;
  }

  std::vector<double> us;
  us.reserve(kStatusCalls);
  for (int i = 0; i < kStatusCalls; ++i) {
    auto t = Clock::now();
    (void)wexa::dev_server_status(state);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
  }
  std::sort(us.begin(), us.end());
  const double median = us[us.size() / 2];
  const double p99 = us[us.size() * 99 / 100];

  auto stop = Clock::now();
  wexa::stop_dev_server(state);
  while (wexa::probe_port(kSitePort) && ms_since(stop) < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double to_free = ms_since(stop);

  std::printf("dev_server bench: dev-blog (Astro) through npm\n");
  std::printf("%-40s %9.1f ms\n", "start_dev_server to ready", to_ready);
  std::printf("%-40s median %7.1f us  p99 %7.1f us  (%d calls)\n", "dev_server_status while ready", median, p99,
              kStatusCalls);
  std::printf("%-40s %9.1f ms\n", "stop_dev_server to a free port", to_free);
  std::printf("targets: status p99 under 5 ms %s, stop to free port under 1 s %s\n", p99 < 5000 ? "met" : "missed",
              to_free < 1000 ? "met" : "missed");
  return 0;
}
