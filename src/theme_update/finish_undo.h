#pragma once
// The end of a theme update: finishing commits what the update wrote or caused (lock files the
// install rewrote, files the build made outside the skipped folders) and none of the user's
// unrelated work, then keeps the release as the next update's base; undoing puts every touched
// file back as the commit before the update holds it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// The theme_finish command: {touched, added}, both sorted.
Result theme_finish(std::string_view root, std::vector<std::string> touched, std::vector<std::string> added,
                    const std::string& message, const std::optional<std::filesystem::path>& data_dir);

/// The theme_undo command: null. `before` must be hexadecimal digits ("invalid commit").
Result theme_undo(std::string_view root, const std::string& before, std::vector<std::string> touched,
                  const std::vector<std::string>& added, bool committed, const std::string& message);

}  // namespace wexa
