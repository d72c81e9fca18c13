#pragma once
// Reading a constant out of a site's script without running it: literals, conditionals,
// negation, member paths through declarations, destructuring, spreads and imports (JSON files
// included). What the text does not tell is undetermined, which is not null.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/resolve/site_files.h"

namespace wexa {

/// An evaluated value: null, boolean, finite number, string, or an array or object taken whole
/// from a JSON file. Nothing means undetermined.
using JsValue = std::optional<nlohmann::json>;

/// Evaluation gives up (undetermined) from this depth on.
inline constexpr int kMaxEvalDepth = 9;

/// Where an expression stands: the module's comment-free script and its folder.
struct ScriptScope {
  std::string_view script;
  std::filesystem::path folder;
};

/// The value of `expression` as standing in `scope`.
JsValue evaluate_js_value(std::string_view expression, const ScriptScope& scope, const ResolutionContext& context,
                          int depth);

/// The value at `path` below the object literal of an initializer (`{...}` or `f({...})`),
/// spreads tried from the last to the first; an empty path evaluates the initializer itself.
JsValue member_value(std::string_view initializer, const std::vector<std::string>& path, const ScriptScope& scope,
                     const ResolutionContext& context, int depth);

struct Ternary {
  std::string_view condition, then_branch, else_branch;
};

/// The outermost conditional of the text; "?." and "??" are not conditionals.
std::optional<Ternary> split_ternary(std::string_view text);

/// JavaScript truthiness of a determined value.
bool js_truthy(const nlohmann::json& value);

/// The value text a declaration block assigns (after its `=` or `export default`).
std::optional<std::string_view> declaration_initializer(std::string_view block);

/// `source.key` when `name` is bound by an object destructuring `const { key: name } = source`.
std::optional<std::string> destructured_source(std::string_view script, std::string_view name);

/// A decimal number (sign, digits, fraction, exponent, infinity and NaN words), in any locale.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace wexa
