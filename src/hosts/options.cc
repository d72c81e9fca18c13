/*
 * Turns the command line into HostOptions and builds the usage text, both from one table of flags.
 * The parser copies the arguments first, then walks the copy and lets the matching row's `apply`
 * store the value; the usage filters the same rows by program and build. A bad command line is
 * reported through `error`, which the caller has to check.
 */
#include "hosts/options.h"

#include <cstring>
#include <functional>
#include <string_view>

#include <fmt/format.h>

namespace wexa {
namespace {

// Which program's usage lists a flag: test-only flags are listed by the test builds alone.
enum Shown : unsigned { kDesktop = 1, kHeadless = 2, kBoth = kDesktop | kHeadless, kTestOnly = 4 };

// A non-null `value` also makes the parser expect an argument; `shown` affects the usage alone.
struct Flag {
  const char* name;
  const char* value;  // the value's name in the usage, as the help text says it; nullptr: none
  unsigned shown;
  const char* help;
  std::function<void(HostOptions&, const std::string&)> apply;
};

const std::vector<Flag>& flags() {
  static const std::vector<Flag> table = {
      {"--help", nullptr, kBoth, "print this help and exit", [](HostOptions& o, const std::string&) { o.help = true; }},
      {"--stdio", nullptr, kHeadless, "answer JSON-line commands on standard input",
       [](HostOptions& o, const std::string&) { o.stdio = true; }},
      {"--serve", nullptr, kHeadless, "serve the UI and the commands on 127.0.0.1",
       [](HostOptions& o, const std::string&) { o.serve = true; }},
      {"--config-dir", "DIR", kBoth, "use DIR as the per-user application data folder",
       [](HostOptions& o, const std::string& v) { o.config_dir = v; }},
      {"--allow-loopback", nullptr, kHeadless | kTestOnly, "let HTTP requests reach loopback addresses",
       [](HostOptions& o, const std::string&) { o.allow_loopback = true; }},
      {"--ca-file", "FILE", kHeadless, "trust the CA certificates in FILE besides the system's",
       [](HostOptions& o, const std::string& v) { o.ca_file = v; }},
      {"--pick", "PATH", kHeadless, "answer the next folder dialog with PATH (repeatable)",
       [](HostOptions& o, const std::string& v) { o.picks.push_back(v); }},
      {"--new-window", nullptr, kDesktop, "a second window, started by the app itself",
       [](HostOptions& o, const std::string&) { o.new_window = true; }},
      {"--start-page", "PAGE", kDesktop | kTestOnly, "open PAGE of the embedded UI instead of index.html",
       [](HostOptions& o, const std::string& v) { o.start_page = v; }},
      {"--keep-assets", nullptr, kHeadless | kTestOnly, "let the browser keep the UI's scripts, styles and fonts",
       [](HostOptions& o, const std::string&) { o.keep_assets = true; }},
      // Read by the start-up folder resolver from the untouched argument list.
      {"--vault", "DIR", kBoth, "open DIR at start", [](HostOptions&, const std::string&) {}},
  };
  return table;
}

}  // namespace

HostOptions parse_host_options(int argc, char** argv) {
  HostOptions o;
  // The copy is complete before the loop below, so the string views into it stay valid.
  for (int i = 1; i < argc; ++i) o.args.emplace_back(argv[i]);
  for (std::size_t i = 0; i < o.args.size(); ++i) {
    std::string_view arg = o.args[i];
    if (arg == "-h") {
      o.help = true;
      continue;
    }
    bool known = false;
    for (const auto& f : flags()) {
      std::string_view name = f.name;
      if (arg == name) {
        known = true;
        std::string value;
        if (f.value != nullptr) {
          if (i + 1 >= o.args.size()) {
            // A trailing --vault is no error here: it stays in `args` for the resolver that reads
            // it.
            if (name != "--vault") o.error = fmt::format("{} needs a value", name);
            break;
          }
          // The next argument is taken as it is, even with a leading dash: `--pick --serve` stores
          // "--serve" as the pick and does not turn serving on.
          value = o.args[++i];
        }
        f.apply(o, value);
        break;
      }
      if (f.value != nullptr && arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        known = true;
        // `--pick=/a` stores "/a"; `--pick=` counts as known but applies nothing.
        if (arg.size() > name.size() + 1) f.apply(o, std::string(arg.substr(name.size() + 1)));
        break;
      }
    }
    // `--stdio=1` lands here, since a flag without a value has no `=` form. Arguments without a
    // leading dash raise no error.
    if (!known && arg.starts_with("-") && o.error.empty()) o.error = fmt::format("unknown option {}", arg);
  }
  return o;
}

std::string host_usage(const char* program, HostProgram host, bool test_build) {
  const unsigned own = host == HostProgram::Headless ? kHeadless : kDesktop;
  std::string out = fmt::format("usage: {} [options]\n", program);
  for (const auto& f : flags()) {
    // --keep-assets is 2 | 4 = 6: for the headless host 6 & 2 passes, then 6 & 4 leaves the line
    // to test builds.
    if ((f.shown & own) == 0 || ((f.shown & kTestOnly) != 0 && !test_build)) continue;
    // Name and value are padded together: "--config-dir DIR" fills the 16 columns exactly, and a
    // longer pair pushes its help text right.
    out += fmt::format("  {:<16} {}\n", std::string(f.name) + (f.value ? std::string(" ") + f.value : ""), f.help);
  }
  return out;
}

}  // namespace wexa
