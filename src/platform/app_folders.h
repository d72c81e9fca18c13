#pragma once
#include <filesystem>
#include <optional>

namespace wexa {

/// The per-user application data folder: `override_dir` when given (--config-dir), else
/// $XDG_CONFIG_HOME/wexa, else $HOME/.config/wexa; none without any of them. The folder is
/// made (mode 0700) when missing; failing that it is still answered, and writes there fail later.
std::optional<std::filesystem::path> app_data_dir(const std::optional<std::filesystem::path>& override_dir);

}  // namespace wexa
