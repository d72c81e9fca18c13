// A site's script through the source scanners the project analysis reads it with: comments,
// imports, declarations, calls, object literals, props and constants; and the same bytes as a
// tsconfig.json. The input is a name, a NUL, and the text.
#include "fuzz_input.h"
#include "project/resolve/exports.h"
#include "project/resolve/js_value.h"
#include "project/source/component_props.h"
#include "project/source/js_syntax.h"
#include "project/source/object_literal.h"
#include "project/source/path_aliases.h"
#include "project/source/script_scan.h"
#include "project/source/text_scan.h"
#include "shell/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const auto pieces = fuzz::split_pieces(fuzz::as_text(data, size), 2);
  const std::string name = utf8_lossy(pieces[0]);
  // Site sources are read as UTF-8 with bad bytes replaced; tsconfig.json as it stands.
  const std::string text = utf8_lossy(pieces[1]);
  const std::string script = astro_script("page.astro", text);
  (void)strip_comments(text);
  (void)parse_imports(script);
  (void)called_identifiers(script);
  (void)renders_entry_content(script, text);
  (void)find_identifier(script, name);
  if (auto block = find_declaration(script, name)) (void)declaration_initializer(*block);
  (void)imported_function_text(script, name);
  (void)is_discarded_call(script, name);
  if (auto inner = find_matching_brace(script, 0)) {
    for (auto piece : split_top_level_commas(*inner)) (void)top_level_colon(piece);
    if (auto value = find_property(*inner, name)) (void)string_literal_value(*value);
    (void)parse_destructured_props(*inner);
  }
  (void)find_closing_bracket(script, 0);
  (void)split_ternary(script);
  (void)parse_decimal(script);
  (void)find_props_declaration(text, name);
  (void)destructured_source(script, name);
  (void)is_js_identifier(name);

  static const auto root = fuzz::scratch_dir() / "site";
  static const bool made = [] {
    fuzz::write_file(root / "src/data.json", R"({"title":"T","list":[1,2]})");
    fuzz::write_file(root / "src/consts.ts", "export const SITE = { title: 'S' };\n");
    return true;
  }();
  (void)made;
  SiteFiles files(std::filesystem::canonical(root));
  const ResolutionContext context{files.root(), parse_tsconfig_aliases(pieces[1]), files};
  const ScriptScope scope{script, files.root() / "src"};
  if (auto init = const_initializer(script, name)) {
    (void)evaluate_js_value(*init, scope, context, 0);
    (void)member_value(*init, {"a", "b"}, scope, context, 0);
  }
  for (const auto& alias : context.aliases) (void)component_import_path("src/" + alias.alias + "x.tsx", context.aliases);
  return 0;
}
