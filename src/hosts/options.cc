#include "hosts/options.h"

#include <cstring>
#include <functional>
#include <string_view>

#include <fmt/format.h>

namespace wexa {
namespace {

struct Flag {
  const char* name;
  bool takes_value;
  const char* help;
  std::function<void(HostOptions&, const std::string&)> apply;
};

const std::vector<Flag>& flags() {
  static const std::vector<Flag> table = {
      {"--help", false, "print this help and exit", [](HostOptions& o, const std::string&) { o.help = true; }},
      {"--stdio", false, "answer JSON-line commands on standard input (headless)",
       [](HostOptions& o, const std::string&) { o.stdio = true; }},
      {"--serve", false, "serve the UI and the commands on 127.0.0.1 (headless)",
       [](HostOptions& o, const std::string&) { o.serve = true; }},
      {"--config-dir", true, "use DIR as the per-user application data folder",
       [](HostOptions& o, const std::string& v) { o.config_dir = v; }},
      {"--allow-loopback", false, "let HTTP requests reach loopback addresses (headless, tests only)",
       [](HostOptions& o, const std::string&) { o.allow_loopback = true; }},
      {"--ca-file", true, "trust the CA certificates in FILE besides the system's (headless)",
       [](HostOptions& o, const std::string& v) { o.ca_file = v; }},
      {"--pick", true, "answer the next folder dialog with PATH (headless, repeatable)",
       [](HostOptions& o, const std::string& v) { o.picks.push_back(v); }},
      {"--new-window", false, "a second window, started by the app itself",
       [](HostOptions& o, const std::string&) { o.new_window = true; }},
      {"--start-page", true, "open PAGE of the embedded UI instead of index.html (test builds)",
       [](HostOptions& o, const std::string& v) { o.start_page = v; }},
      {"--keep-assets", false, "let the browser keep the UI's scripts, styles and fonts (headless test build)",
       [](HostOptions& o, const std::string&) { o.keep_assets = true; }},
      // Read by the start-up folder resolver from the untouched argument list.
      {"--vault", true, "open DIR at start", [](HostOptions&, const std::string&) {}},
  };
  return table;
}

}  // namespace

HostOptions parse_host_options(int argc, char** argv) {
  HostOptions o;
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
        if (f.takes_value) {
          if (i + 1 >= o.args.size()) {
            if (name != "--vault") o.error = fmt::format("{} needs a value", name);
            break;
          }
          value = o.args[++i];
        }
        f.apply(o, value);
        break;
      }
      if (f.takes_value && arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        known = true;
        if (arg.size() > name.size() + 1) f.apply(o, std::string(arg.substr(name.size() + 1)));
        break;
      }
    }
    if (!known && arg.starts_with("-") && o.error.empty()) o.error = fmt::format("unknown option {}", arg);
  }
  return o;
}

std::string host_usage(const char* program) {
  std::string out = fmt::format("usage: {} [options]\n", program);
  for (const auto& f : flags())
    out += fmt::format("  {:<14} {}\n", std::string(f.name) + (f.takes_value ? " X" : ""), f.help);
  return out;
}

}  // namespace wexa
