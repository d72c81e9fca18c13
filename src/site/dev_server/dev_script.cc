#include "site/dev_server/dev_script.h"

#include <nlohmann/json.hpp>

#include "project/resolve/site_files.h"
#include "shell/file_read.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

bool plain_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string pick_dev_script(const std::filesystem::path& root) {
  // Read while the dev-server lock is held: a pipe named package.json must not stall every
  // status and stop behind it, nor a huge file fill the memory.
  auto text = read_regular_file(root / "package.json", kWholeReadCap);
  if (!text) return "dev";
  auto doc = parse_json_or_discarded(*text);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("scripts") || !doc["scripts"].is_object())
    return "dev";
  const auto& scripts = doc["scripts"];
  if (scripts.contains("dev")) return "dev";
  // Only a name made of these characters ever reaches the command line.
  auto runs_astro_dev = [&](const std::string& name) {
    if (!plain_name(name) || !scripts.contains(name)) return false;
    const auto& v = scripts[name];
    return v.is_string() && v.get<std::string>().find("astro dev") != std::string::npos;
  };
  for (const char* name : {"start", "develop", "serve"})
    if (runs_astro_dev(name)) return name;
  for (const auto& [name, value] : scripts.items())  // nlohmann::json keeps keys in byte order
    if (runs_astro_dev(name)) return name;
  return "dev";
}

bool astro_installed(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::path folder = root;
  for (int i = 0; i < 6 && !folder.empty(); ++i) {
    if (std::filesystem::exists(folder / "node_modules" / "astro", ec)) return true;
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return std::filesystem::is_directory(root / "node_modules", ec);
}

}  // namespace wexa
