#pragma once
// Reading a component's declared props from its source text, by the plain text rules the
// component builder relies on: a Props type or interface body, or a destructuring pattern.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

struct ComponentProp {
  std::string name;
  /// The declared type text, or "unknown".
  std::string type;
  bool optional = false;
  /// The default text of a destructuring pattern; none when the pattern gives none.
  std::optional<std::string> default_value;
  bool operator==(const ComponentProp&) const = default;
};

/// The members of the first Props declaration that yields any. Candidates come from each
/// "interface " and then each "type " followed directly by a name ending in "Props": first
/// "Props" or `<component>Props`, then names beginning with the component name, then the rest,
/// in text order within each rank. The body is the first brace block after the name and is not
/// tracked for depth, so the members of a nested object type count too. Nothing when none yields.
std::optional<std::vector<ComponentProp>> find_props_declaration(std::string_view text,
                                                                 std::string_view component);

/// The props of the text between the braces of a destructuring pattern: one per top-level piece
/// whose name (before any ':' rename) is an identifier, of type "unknown", optional exactly when
/// it has a default. Rest elements are dropped.
std::vector<ComponentProp> parse_destructured_props(std::string_view pattern);

}  // namespace wexa
