#pragma once
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace wexa {

/// The per-user application data folder: `override_dir` when given (--config-dir), else
/// $XDG_CONFIG_HOME/wexa, else $HOME/.config/wexa; none without any of them. The folder is
/// made (mode 0700) when missing; failing that it is still answered, and writes there fail later.
/// Without HOME the folder is none, not a guess: no grants, settings or recovery files are kept.
std::optional<std::filesystem::path> app_data_dir(const std::optional<std::filesystem::path>& override_dir);

/// What a command that needs the data folder answers when there is none.
inline constexpr const char* no_app_data_dir_text =
    "Wexa has no folder for its settings. Set HOME, or start it with --config-dir.";

/// `data_dir` again, made (mode 0700, with its parents) if it went missing since start: the
/// folder, no_app_data_dir_text for none, or the describe_io_error sentence of the failed creation.
std::expected<std::filesystem::path, std::string> ensure_app_data_dir(
    const std::optional<std::filesystem::path>& data_dir);

}  // namespace wexa
