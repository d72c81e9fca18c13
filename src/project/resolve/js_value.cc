/*
 * Works out the value of a JavaScript expression from text alone. evaluate_js_value tries
 * literals, then a conditional, then negation, and finally a dotted path whose head is sought
 * among declarations, destructurings and imports, in that order. Declarations continue in
 * member_value, which walks object literals; imports continue in evaluate_import, which reads JSON
 * or starts again in the other module's scope. These functions call one another, and the depth
 * they pass along is what stops cyclic declarations and imports. An empty result (undetermined)
 * and a JSON null (known to be null or absent) must stay distinct, since a conditional or negation
 * acts on null but gives up on undetermined.
 */
#include "project/resolve/js_value.h"

#include <charconv>
#include <cmath>

#include "project/resolve/module_path.h"
#include "project/source/js_syntax.h"
#include "project/source/object_literal.h"
#include "project/source/script_scan.h"
#include "project/source/text_scan.h"
#include "shell/json_limits.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

using nlohmann::json;

std::string_view trim_semicolons(std::string_view text) {
  text = trim_white_space(text);
  while (text.ends_with(';')) text.remove_suffix(1);
  return trim_white_space(text);
}

std::size_t skip_ascii_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_ascii_space(text[i])) ++i;
  return i;
}

std::string join_path(const std::vector<std::string>& parts, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) out.push_back('.');
    out += parts[i];
  }
  return out;
}

// Builds text that evaluate_js_value can split again: "SITE" with {"author", "name"} gives
// "SITE.author.name". When `from` is past the last part, the head comes back unchanged.
std::string with_path(std::string_view head, const std::vector<std::string>& path, std::size_t from = 0) {
  std::string out(head);
  if (from < path.size()) out += "." + join_path(path, from);
  return out;
}

// The extension includes its dot, hence five characters; letter case is ignored, so ".JSON" passes
// too.
bool is_json_extension(const std::filesystem::path& path) {
  auto ext = path.extension().string();
  if (ext.size() != 5) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = ext[i + 1];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "json"[i]) return false;
  }
  return true;
}

// The pointer refers into `bindings`, so the vector must outlive its use.
const ImportBinding* find_import_binding(const std::vector<ImportBinding>& bindings, std::string_view name) {
  for (const auto& b : bindings)
    if (b.local == name) return &b;
  return nullptr;
}

// Text that does not parse is undetermined, but a key missing from a parsed document is known to
// be absent and gives null. The name "default" stands for the whole document, so only other names
// take a step of their own.
JsValue json_member(const std::string& text, const std::string& name, const std::vector<std::string>& path,
                    std::size_t from) {
  auto doc = parse_json_or_discarded(text);
  if (doc.is_discarded()) return std::nullopt;
  const json* at = &doc;
  // Once a step misses, `at` stays null and later steps do nothing, so `data.nope.x` ends as null.
  // Arrays are not indexed; stepping into one counts as a miss.
  auto step = [&](const std::string& key) {
    if (!at) return;
    if (!at->is_object()) {
      at = nullptr;
      return;
    }
    auto it = at->find(key);
    at = it == at->end() ? nullptr : &*it;
  };
  if (name != "default") step(name);
  for (std::size_t i = from; i < path.size(); ++i) step(path[i]);
  return at ? *at : json(nullptr);
}

JsValue evaluate_import(const ImportBinding& binding, const std::vector<std::string>& path, const ScriptScope& scope,
                        const ResolutionContext& ctx, int depth) {
  auto file = resolve_module_path(binding.source, scope.folder, ctx);
  if (!file) return std::nullopt;
  const std::string* text = ctx.files.read_limited(*file);
  if (!text) return std::nullopt;
  std::string name = binding.imported;
  std::size_t from = 0;
  // For `import * as ns`, the first path part is the export's name: `ns.BASE.description` becomes
  // BASE with description left over. A bare `ns` has no single value to give.
  if (name == "*") {
    if (path.empty()) return std::nullopt;
    name = path[0];
    from = 1;
  }
  if (is_json_extension(*file)) return json_member(*text, name, path, from);
  auto script = astro_script(file->string(), *text);
  // The scope only views `script`, which therefore has to stay alive until the evaluation below
  // returns.
  ScriptScope inner{script, file->parent_path()};
  // A default import passes "default" on as an ordinary head name, to be looked up like a
  // declaration in the other module.
  return evaluate_js_value(with_path(name, path, from), inner, ctx, depth + 1);
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  // from_chars does not accept a leading plus, so it is dropped first.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must be consumed: "0x10" stops after the 0 and "1_000" after the 1, and both
  // are refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool js_truthy(const json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) {
    double d = value.get<double>();
    return d != 0 && !std::isnan(d);
  }
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  // Arrays and objects are truthy in JavaScript, even when empty.
  return true;
}

// Counts the `?` still waiting for their `:` outside quotes and brackets, and splits at the colon
// that brings the count back to zero. In `a ? b ? 1 : 2 : 3` the count reaches 2, the first colon
// lowers it to 1 and the second splits, leaving `b ? 1 : 2` as the then branch. The parts are
// untrimmed views into `text`.
std::optional<Ternary> split_ternary(std::string_view text) {
  char quote = 0;
  std::size_t depth = 0, open = 0, first = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      // An escaped character cannot end the string, so it is skipped together with its backslash.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'' || c == '`') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (depth == 0 && c == '?') {
      if (i + 1 < text.size() && (text[i + 1] == '.' || text[i + 1] == '?')) {
        ++i;
        continue;
      }
      if (open++ == 0) first = i;
    } else if (depth == 0 && c == ':' && open > 0) {
      if (--open == 0)
        return Ternary{text.substr(0, first), text.substr(first + 1, i - first - 1), text.substr(i + 1)};
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> declaration_initializer(std::string_view block) {
  block = trim_white_space(block);
  if (block.empty()) return std::nullopt;
  if (block.size() >= 14 && block.starts_with("export default")) return trim_semicolons(block.substr(14));
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] != '=') continue;
    char next = i + 1 < block.size() ? block[i + 1] : '\0';
    char prev = i > 0 ? block[i - 1] : '\0';
    // Passes over `==`, `===`, `=>`, `<=`, `>=` and `!=`. A function that only compares thus has
    // no initializer, while `const f = (a) => a == 1` is cut at its first `=`.
    if (next == '=' || next == '>' || prev == '<' || prev == '=' || prev == '>' || prev == '!') continue;
    return trim_semicolons(block.substr(i + 1));
  }
  return std::nullopt;
}

// Returns text to be evaluated, not a value. With `const { author: writer } = SITE`, asking for
// writer gives "SITE.author", to which the caller appends any remaining path.
std::optional<std::string> destructured_source(std::string_view script, std::string_view name) {
  for (std::string_view keyword : {"const", "let", "var"}) {
    std::size_t from = 0;
    for (auto at = find_next_identifier(script, keyword, from); at != std::string_view::npos;
         at = find_next_identifier(script, keyword, from)) {
      auto open = skip_ascii_space(script, at + keyword.size());
      if (open >= script.size() || script[open] != '{') continue;
      auto close = find_closing_bracket(script, open);
      if (!close) continue;
      auto eq = skip_ascii_space(script, *close);
      // The pattern must be followed by a single `=`; a comparison does not bind names.
      if (eq >= script.size() || script[eq] != '=' || (eq + 1 < script.size() && script[eq + 1] == '=')) continue;
      auto source = script.substr(eq + 1);
      source = trim_white_space(source.substr(0, source.find_first_of("\n;")));
      // `*close` is the position just past the closing brace, hence the extra 1 taken off the
      // length.
      auto inside = script.substr(open + 1, *close - 1 - (open + 1));
      for (auto piece : split_top_level_commas(inside)) {
        // A default is cut off before the colon is sought, so `title = 'x'` binds title and a
        // colon inside the default cannot be mistaken for a rename.
        piece = trim_white_space(piece.substr(0, piece.find('=')));
        std::string_view key = piece, local = piece;
        if (auto colon = top_level_colon(piece)) {
          key = trim_white_space(piece.substr(0, *colon));
          local = trim_white_space(piece.substr(*colon + 1));
        }
        // The key has to be a plain identifier because the result is read again as a dotted path;
        // a quoted key or a `...rest` piece would not survive that.
        if (local == name && is_js_identifier(key)) return std::string(source) + "." + std::string(key);
      }
    }
  }
  return std::nullopt;
}

JsValue member_value(std::string_view initializer, const std::vector<std::string>& path, const ScriptScope& scope,
                     const ResolutionContext& ctx, int depth) {
  initializer = trim_white_space(initializer);
  if (path.empty()) return evaluate_js_value(initializer, scope, ctx, depth);
  // Spreads recurse with a greater depth, so this check also ends chains of them.
  if (depth >= kMaxEvalDepth) return std::nullopt;

  std::optional<std::string_view> inner;
  if (initializer.starts_with('{')) {
    inner = find_matching_brace(initializer, 0);
  } else if (auto paren = initializer.find('('); paren != std::string_view::npos) {
    // For a call such as `defineConfig({ site: ... })`, the object that opens the arguments stands
    // for the call's result. The callee must be a plain identifier.
    auto callee = trim_white_space(initializer.substr(0, paren));
    auto after = paren + 1;
    while (after < initializer.size()) {
      auto cp = code_point_at(initializer, after);
      if (!is_white_space(cp.value)) break;
      after = cp.next;
    }
    if (is_js_identifier(callee) && after < initializer.size() && initializer[after] == '{')
      inner = find_matching_brace(initializer, after);
  }
  // With no object literal to look into, the path is appended to the text: `BASE` with path title
  // is evaluated as `BASE.title`.
  if (!inner) return evaluate_js_value(with_path(initializer, path), scope, ctx, depth);

  if (auto value = find_property(*inner, path[0])) {
    std::vector<std::string> rest(path.begin() + 1, path.end());
    // Depth need not grow here, since the path gets one part shorter each time.
    return member_value(*value, rest, scope, ctx, depth);
  }
  std::vector<std::string_view> spreads;
  for (auto piece : split_top_level_commas(*inner)) {
    piece = trim_white_space(piece);
    if (piece.starts_with("...")) spreads.push_back(piece.substr(3));
  }
  // Without spreads the literal shows all its keys, so a missing one is known to be absent. With
  // spreads the key might come from one that could not be read, and the answer after the loop is
  // undetermined instead.
  if (spreads.empty()) return json(nullptr);
  // Later spreads override earlier ones in JavaScript, so the last is asked first. A null counts
  // as "not here": for `{ ...BASE, ...EMPTY }`, description is null in EMPTY and is then found in
  // BASE.
  for (auto it = spreads.rbegin(); it != spreads.rend(); ++it) {
    auto value = member_value(*it, path, scope, ctx, depth + 1);
    if (value && !value->is_null()) return value;
  }
  return std::nullopt;
}

JsValue evaluate_js_value(std::string_view expression, const ScriptScope& scope, const ResolutionContext& ctx,
                          int depth) {
  if (depth >= kMaxEvalDepth) return std::nullopt;
  auto text = trim_semicolons(expression);
  if (text.ends_with("as const")) text = trim_white_space(text.substr(0, text.size() - 8));

  if (auto s = string_literal_value(text)) return json(std::string(*s));
  if (text == "false" || text == "true") return json(text == "true");
  if (text == "null" || text == "undefined") return json(nullptr);
  // Numbers have to be recognised before the split at dots below, which would break "2.5" in two.
  if (auto number = parse_decimal(text)) {
    // parse_decimal accepts the infinity and NaN words, which JSON cannot represent.
    if (!std::isfinite(*number)) return std::nullopt;
    return json(*number);
  }
  // Comes before negation because `!a ? b : c` means `(!a) ? b : c`.
  if (auto t = split_ternary(text)) {
    auto condition = evaluate_js_value(t->condition, scope, ctx, depth + 1);
    // An undetermined condition picks neither branch, even if both would give the same value.
    if (!condition) return std::nullopt;
    return evaluate_js_value(js_truthy(*condition) ? t->then_branch : t->else_branch, scope, ctx, depth + 1);
  }
  if (text.starts_with('!')) {
    auto value = evaluate_js_value(text.substr(1), scope, ctx, depth + 1);
    if (!value) return std::nullopt;
    return json(!js_truthy(*value));
  }

  std::vector<std::string> parts;
  for (std::string_view rest = text;;) {
    auto dot = rest.find('.');
    auto part = trim_white_space(rest.substr(0, dot));
    // What is left must be identifiers joined by dots. Empty text, operators, calls, indexing and
    // `x?.y` all fail here and stay undetermined.
    if (!is_js_identifier(part)) return std::nullopt;
    parts.emplace_back(part);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  const std::string head = parts[0];
  const std::vector<std::string> path(parts.begin() + 1, parts.end());

  // A declaration settles the matter: if it has no initializer, destructurings and imports are not
  // tried. The added depth ends `const SELF = SELF.next`, which would otherwise recurse forever.
  if (auto block = find_declaration(scope.script, head)) {
    auto init = declaration_initializer(*block);
    if (!init) return std::nullopt;
    return member_value(*init, path, scope, ctx, depth + 1);
  }
  if (auto source = destructured_source(scope.script, head))
    return evaluate_js_value(with_path(*source, path), scope, ctx, depth + 1);
  auto bindings = parse_imports(scope.script);
  if (const auto* binding = find_import_binding(bindings, head)) return evaluate_import(*binding, path, scope, ctx, depth);
  return std::nullopt;
}

}  // namespace wexa
