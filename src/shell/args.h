#pragma once
// Decoding a command's JSON arguments into checked values, with the exact failure sentences.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

enum class ArgKind {
  Text,
  OptText,
  Bool,
  OptBool,
  Count,        // integer 0 .. 2^64-1
  Page,         // integer 0 .. 2^32-1
  Bytes,        // array of integers 0..255
  TextList,
  OptTextList,
  Json,         // any value; null passes as null
  BoolMap,      // object of booleans
  Resolutions,  // array of {path, content, side}
};

struct ArgSpec {
  const char* key;
  ArgKind kind;
};

/// One choice for a conflicted file: `content` the whole text to keep (none: remove the file),
/// or `side` "mine" or "theirs", which takes that version's bytes and wins over `content`.
struct Resolution {
  std::string path;
  std::optional<std::string> content;
  std::optional<std::string> side;
};

/// The decoded arguments of one call. Accessors take the key of a spec the command declared;
/// optional kinds answer none when the key was absent or null.
class Args {
 public:
  const std::string& text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  /// Bool and OptBool alike: an optional boolean counts as true only when present and true.
  bool flag(std::string_view key) const;
  std::optional<bool> opt_bool(std::string_view key) const;
  std::uint64_t count(std::string_view key) const;
  std::uint32_t page(std::string_view key) const;
  const std::vector<std::uint8_t>& bytes(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;
  std::optional<std::vector<std::string>> opt_text_list(std::string_view key) const;
  const json& value(std::string_view key) const;
  std::map<std::string, bool> bool_map(std::string_view key) const;
  std::vector<Resolution> resolutions(std::string_view key) const;

  /// Builds arguments directly, for tests and for callers inside the core.
  static Args from(json decoded) { Args a; a.values_ = std::move(decoded); return a; }

 private:
  friend std::expected<Args, std::string> decode_args(std::string_view, const json&,
                                                      std::span<const ArgSpec>);
  const json& at(std::string_view key) const;
  json values_ = json::object();
};

/// The one answer for a path, name or folder argument holding U+0000, before anything is touched.
inline constexpr std::string_view kPathHoldsNul = "A path holds a NUL character. Nothing changed.";

/// True for the argument keys that name a file or folder.
bool is_path_key(std::string_view key);

/// Reads the keys in order; the first failure ends it with
/// "invalid args `<key>` for command `<command>`: <detail>", or kPathHoldsNul for a text
/// argument whose key names a path (path, vault, root, relPath, name, folder ...) or a
/// resolution's path that holds a NUL.
std::expected<Args, std::string> decode_args(std::string_view command, const json& body,
                                             std::span<const ArgSpec> specs);

/// How the JSON reader words a value of the wrong type: "invalid type: string \"true\", expected a boolean".
std::string type_mismatch(const json& found, std::string_view expected);

}  // namespace wexa
