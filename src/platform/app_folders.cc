#include "platform/app_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "shell/error_wording.h"
#include "shell/io_error.h"

namespace wexa {
namespace {

std::optional<std::filesystem::path> env_dir(const char* name) {
  const char* v = std::getenv(name);
  // Relative values are ignored, as the XDG rules say.
  if (v == nullptr || *v != '/') return std::nullopt;
  return std::filesystem::path(v);
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir(const std::optional<std::filesystem::path>& override_dir) {
  std::optional<std::filesystem::path> dir;
  if (override_dir && !override_dir->empty()) dir = std::filesystem::absolute(*override_dir);
  else if (auto xdg = env_dir("XDG_CONFIG_HOME")) dir = *xdg / "wexa";
  else if (auto home = env_dir("HOME")) dir = *home / ".config" / "wexa";
  if (!dir) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_directory(*dir, ec)) {
    std::filesystem::create_directories(dir->parent_path(), ec);
    // Grants, preferences and API keys live here: nobody else may read them. Only a folder
    // made here is given that mode (whatever the umask took away); a folder the user names
    // with --config-dir, /tmp even, keeps its own.
    if (::mkdir(dir->c_str(), 0700) == 0) ::chmod(dir->c_str(), 0700);
  }
  return dir;
}

std::expected<std::filesystem::path, std::string> ensure_app_data_dir(
    const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return std::unexpected(std::string(no_app_data_dir_text));
  std::error_code ec;
  if (std::filesystem::is_directory(*data_dir, ec)) return *data_dir;
  std::filesystem::create_directories(data_dir->parent_path(), ec);
  if (::mkdir(data_dir->c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(describe_io_error(io_error_from(errno), *data_dir));
  if (!std::filesystem::is_directory(*data_dir, ec)) return std::unexpected(system_error_text(ENOTDIR));
  return *data_dir;
}

}  // namespace wexa
