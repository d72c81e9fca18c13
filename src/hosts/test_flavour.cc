// The test build's extra commands. None of this is in the programs users get.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hosts/build_flavour.h"
#include "shell/command_table.h"

namespace wexa {
namespace {

std::mutex log_mutex;
std::atomic<int> in_place_running = 0;
std::vector<std::string> call_log;  // every command that reached its handler, in order
std::mutex gate_mutex;
std::condition_variable gate_opened;
std::set<std::string> opened_gates;

std::vector<Command> test_rows() {
  return {
      // Answers its own `ms` after sleeping that long on the worker pool.
      {"test_sleep", {{"ms", ArgKind::Count}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         std::this_thread::sleep_for(std::chrono::milliseconds(a.count("ms")));
         return json(a.count("ms"));
       }},
      // Waits on the worker pool until `test_release` names the same key, then answers the key: a
      // task that is surely still running, whatever the machine's speed.
      {"test_hold", {{"key", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         std::unique_lock lock(gate_mutex);
         gate_opened.wait(lock, [&] { return opened_gates.contains(a.text("key")); });
         return json(a.text("key"));
       }},
      {"test_release", {{"key", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App&) -> Result {
         {
           std::lock_guard lock(gate_mutex);
           opened_gates.insert(a.text("key"));
         }
         gate_opened.notify_all();
         return nullptr;
       }},
      {"test_throw", {}, Mode::Task,
       [](const Args&, App&) -> Result { throw std::runtime_error("test_throw always throws"); }},
      // `count` bytes, byte i = (i * 31 + 7) mod 256, answered as raw bytes.
      {"test_bytes", {{"count", ArgKind::Count}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         std::uint64_t n = a.count("count");
         if (n > (std::uint64_t(256) << 20)) return fail("test_bytes answers at most 256 MiB");
         std::vector<std::uint8_t> bytes(n);
         for (std::uint64_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
         return json::binary(std::move(bytes));
       }},
      {"test_emit", {{"event", ArgKind::Text}, {"payload", ArgKind::Json}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result {
         app.emit(a.text("event"), a.value("payload"));
         return nullptr;
       }},
      // Sleeps `ms` in place and answers how many in-place runs of it were under way as it began,
      // itself included: more than 1 means the host ran in-place commands side by side.
      {"test_in_place_overlap", {{"ms", ArgKind::Count}}, Mode::InPlace,
       [](const Args& a, App&) -> Result {
         const int running = ++in_place_running;
         std::this_thread::sleep_for(std::chrono::milliseconds(a.count("ms")));
         --in_place_running;
         return json(running);
       }},
      {"test_call_log", {}, Mode::InPlace,
       [](const Args&, App&) -> Result {
         std::lock_guard lock(log_mutex);
         return json(call_log);
       }},
  };
}

}  // namespace

std::vector<Command> host_command_table() {
  std::vector<Command> table = all_commands();
  for (auto& row : test_rows()) table.push_back(std::move(row));
  // Tests ask whether a refused call ran anything: every handler notes its name first.
  for (auto& row : table) {
    if (row.name == "test_call_log") continue;
    row.handler = [name = std::string(row.name), inner = std::move(row.handler)](const Args& a, App& app) {
      {
        std::lock_guard lock(log_mutex);
        call_log.push_back(name);
      }
      return inner(a, app);
    };
  }
  return table;
}

bool is_test_build() { return true; }

}  // namespace wexa
