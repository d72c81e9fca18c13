#pragma once
// What every command handler answers: a JSON value, or one sentence for the user.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace wexa {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

/// A handler's answer: the result, or the error sentence the UI shows as the rejection.
/// Records keep the key order their handler built (a plain `json` converts in sorted order).
/// Raw bytes (read_file_bytes) travel as a binary value; each host sends them its own way.
using Result = std::expected<ordered_json, std::string>;

inline std::unexpected<std::string> fail(std::string sentence) {
  return std::unexpected(std::move(sentence));
}

}  // namespace wexa
