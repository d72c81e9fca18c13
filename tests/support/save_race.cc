/*
 * Checks that notes saved while a bulk command runs are not overwritten with older text. Each run
 * fills a fresh vault, lets one thread save every note round after round through write_note, and
 * runs the command in the middle. Afterwards each note must hold its last answered save, or the
 * command's rewrite of it. This is done with no second host and then with one, and an empty result
 * means nothing was lost.
 */
#include "tests/support/save_race.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/note_io.h"

namespace wexa::testing {
namespace {

using Save = std::function<bool(const std::string& path, const std::string& text)>;

// The notes of `vault` after `bulk` ran with `save` saving them over and over meanwhile.
std::vector<std::string> lost_in_one_run(const SaveRace& race, const TempDir& vault, const Save& save,
                                         const std::function<void()>& bulk) {
  // The saver thread alone writes this while it runs; it is read only after the join, so it needs
  // no lock.
  std::vector<std::string> last(race.notes);
  for (std::size_t i = 0; i < race.notes; ++i) last[i] = race.version(i, 0);
  std::atomic<bool> stop{false}, running{false};
  std::atomic<int> rounds{0}, saved_meanwhile{0};
  std::thread saver([&] {
    for (int round = 1; !stop; ++round) {
      for (std::size_t i = 0; i < race.notes && !stop; ++i) {
        std::string text = race.version(i, round);
        // Sampled before the save and checked again after it, so only saves that began and ended
        // during the command are counted.
        const bool was_running = running;
        // A save that was not answered with success leaves the previous text as the expected one.
        if (!save((vault / race.path(i)).string(), text)) continue;
        last[i] = std::move(text);
        if (was_running && running) ++saved_meanwhile;
      }
      rounds = round;
    }
  });
  // A whole round saved first, so the saves keep coming while the command reads and writes.
  while (rounds == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  running = true;
  bulk();
  running = false;
  stop = true;
  saver.join();
  std::vector<std::string> lost;
  // A run in which no save overlapped the command proves nothing, so it is reported like a loss.
  if (saved_meanwhile == 0) lost.push_back("no save was answered while the command ran");
  for (std::size_t i = 0; i < race.notes; ++i) {
    const std::string now = read_file(vault / race.path(i));
    // If round 3 was the last save answered, version 3 and its rewrite pass, while a rewrite of
    // version 2 means that save was lost.
    if (now != last[i] && now != race.rewritten(last[i])) lost.push_back(race.path(i) + ": " + now);
  }
  return lost;
}

}  // namespace

std::string saves_lost(const SaveRace& race, const BulkCommand& bulk, int runs) {
  std::string lost;
  for (bool second_host : {false, true}) {
    // The second host is half of what the race shows: a build without it fails, never passes.
    if (second_host && !std::filesystem::exists(host_program())) {
      lost += "no " + host_program().string() + " to run as the second host: build wexa-headless first\n";
      continue;
    }
    for (int run = 0; run < runs; ++run) {
      // Declared before the host, so the host is destroyed first and its folders outlive it.
      TempDir vault, config;
      const std::string v = vault.path().string();
      for (std::size_t i = 0; i < race.notes; ++i) vault.write(race.path(i), race.version(i, 0));
      for (const auto& [rel, text] : race.other_files) vault.write(rel, text);
      set_open_project(vault.path(), std::nullopt);
      std::optional<StdioHost> host;
      if (second_host) {
        host.emplace(std::vector<std::string>{"--stdio", "--vault", v, "--config-dir", config.path().string()},
                     std::map<std::string, std::string>{});
        if (!host->call("list_vault", {{"path", v}}).contains("ok")) {
          lost += "the second host did not open the vault\n";
          continue;
        }
      }
      const Save save = [&](const std::string& path, const std::string& text) {
        return write_note(v, path, text).has_value();
      };
      const std::string where = (second_host ? "second host, run " : "this process, run ") + std::to_string(run) + ": ";
      // The saves come from this process in both cases; bulk gets the second host, or null when
      // there is none.
      for (auto& note : lost_in_one_run(race, vault, save, [&] { bulk(v, host ? &*host : nullptr); }))
        lost += where + note + (note.ends_with('\n') ? "" : "\n");
    }
  }
  return lost;
}

}  // namespace wexa::testing
