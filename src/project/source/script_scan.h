#pragma once
// Scanners that read what a page or module script does, from its text: where a name is
// declared, what it imports, which functions it calls, whether it shows an entry's body.
// Each is a small line- or byte-based rule that answers nothing rather than failing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

struct ImportBinding {
  /// The name inside the importing module.
  std::string local;
  /// "default", "*" for a namespace import, or the name inside the braces.
  std::string imported;
  /// The module specifier as written between the quotes.
  std::string source;
  bool operator==(const ImportBinding&) const = default;
};

/// The script of a file with its comments removed: for an `.astro` file (extension in any
/// case) the text between the front fences, the whole text when it is not fenced; for any
/// other file the whole text.
std::string astro_script(std::string_view path, std::string_view text);

/// The block declaring `name` (const, let, var or function, possibly exported, default or
/// async; "default" for the `export default` line): from its line, which must start at column
/// 0, to the next line that starts with an identifier character. Nothing when no line declares it.
std::optional<std::string_view> find_declaration(std::string_view text, std::string_view name);

/// The bindings of the static import statements, in statement order; type-only imports and
/// pieces, side-effect imports, dynamic imports and `import.meta` give none.
std::vector<ImportBinding> parse_imports(std::string_view script);

/// The names called in the text, first-seen order, once each: plain calls other than the
/// twelve keywords, and member calls with one receiver ("x.map"); longer chains are ignored.
std::vector<std::string> called_identifiers(std::string_view text);

/// Whether a page shows an entry's body: a `render(` call or a `Content` name in the script,
/// or a `.Content` or `<Content` in the page text.
bool renders_entry_content(std::string_view script, std::string_view page_text);

}  // namespace wexa
