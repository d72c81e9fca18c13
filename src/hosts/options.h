#pragma once
// The one table of host flags, for both programs.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wexa {

struct HostOptions {
  bool stdio = false;         // wexa-headless: JSON lines on stdin/stdout
  bool serve = false;         // wexa-headless: the UI and the commands over loopback HTTP
  bool new_window = false;    // a second window started by open_new_instance
  bool help = false;          // --help: print the usage and start nothing
  std::optional<std::filesystem::path> config_dir;
  bool allow_loopback = false;  // wexa-headless: HTTP requests may reach loopback (tests)
  std::optional<std::filesystem::path> ca_file;  // wexa-headless: a CA bundle trusted besides the system's
  std::string start_page;     // wexa test build: the embedded page to open instead of index.html
  bool keep_assets = false;   // wexa-headless test build: the assets may be cached by the browser
  std::vector<std::string> picks;  // headless folder-dialog answers, used in order
  std::vector<std::string> args;   // everything after the program name, untouched
  std::string error;               // set when the command line cannot be used
};

/// Reads the flags of the table. `--vault` is passed through untouched in `args`, for the
/// start-up folder resolver. An argument that begins with "-" and is no flag of the table sets
/// `error`.
HostOptions parse_host_options(int argc, char** argv);

enum class HostProgram { Desktop, Headless };

/// One line per flag of `host`'s, for --help; the test-only flags in a test build alone.
std::string host_usage(const char* program, HostProgram host, bool test_build);

}  // namespace wexa
