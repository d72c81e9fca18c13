#pragma once
// Following a page's call into another module: re-export chains to the module that declares
// the function, the text of that function with the module-local helpers it calls, and which
// calls of a text are made only for their side effects.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/resolve/site_files.h"

namespace wexa {

struct TracedExport {
  /// The comment-free script of the module that declares the function.
  std::string script;
  /// The function's name in that module.
  std::string name;
};

/// The module declaring `name`: this one, or one reached through `export { a as name } from`
/// and `export * from` (not `export * as`), at most two hops from the first module.
std::optional<TracedExport> trace_export(const std::filesystem::path& module, std::string_view text,
                                         std::string_view name, const ResolutionContext& context, int depth = 0);

/// The declaration block of the function `name` (a default export naming an identifier is
/// followed), then the blocks of the module-local functions it calls, depth first, five levels
/// at most. Empty when the script does not declare it.
std::vector<std::string> imported_function_text(std::string_view script, std::string_view name);

/// True when every call of `name` in the text starts and ends its own statement (its value is
/// not used), and there is at least one.
bool is_discarded_call(std::string_view text, std::string_view name);

}  // namespace wexa
