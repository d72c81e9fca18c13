#include "site/dev_server/dev_script.h"
#include "shell/json_limits.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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
  std::ifstream in(root / "package.json", std::ios::binary);
  if (!in) return "dev";
  std::ostringstream text;
  text << in.rdbuf();
  auto doc = parse_json_or_discarded(text.str());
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
