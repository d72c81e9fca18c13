#pragma once
// Saves racing a command that rewrites many notes: one writer keeps saving new versions of
// every note while the command runs, and afterwards each note must hold its last answered
// save (or that save as the command rewrites it), never a text the save replaced.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wexa::testing {

class StdioHost;

struct SaveRace {
  std::size_t notes = 0;
  /// The vault-relative path of note `i`.
  std::function<std::string(std::size_t i)> path;
  /// Version `round` of note `i` (version 0 is there before the race).
  std::function<std::string(std::size_t i, int round)> version;
  /// A saved text as the command rewrites it.
  std::function<std::string(const std::string& text)> rewritten;
  /// Other files of the vault: relative path and text.
  std::vector<std::pair<std::string, std::string>> other_files;
};

/// The command raced, on the vault `vault`: run in this process when `host` is null, else sent
/// to that host (a second wexa-headless --stdio on the same vault).
using BulkCommand = std::function<void(const std::string& vault, StdioHost* host)>;

/// Runs the race `runs` times each way: the command in this process beside the saves, and the
/// command in a second host on the same vault (when the host is built) while this process
/// saves. Each run has a fresh vault, opened as the project. "<where>, run <n>: <path>: <what
/// it holds>" for each note whose last answered save was lost; "" when none was.
std::string saves_lost(const SaveRace& race, const BulkCommand& bulk, int runs);

}  // namespace wexa::testing
