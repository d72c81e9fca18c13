/*
 * Works out a site's settings from the text of its files and returns them as one JSON object.
 * detect_project finds the Astro root, settles the package manager, then reads the Astro
 * configuration and the site configuration. A setting is sought first as a quoted literal; base,
 * site and trailingSlash may also be evaluated as an expression, and the last two can come from a
 * data file handed to an integration. What cannot be read turns into a default or an empty string.
 */
#include "project/detect.h"

#include <sys/stat.h>

#include <array>
#include <map>

#include "platform/tool_probe.h"
#include "project/resolve/js_value.h"
#include "project/resolve/module_path.h"
#include "project/source/config_files.h"
#include "project/source/js_syntax.h"
#include "project/source/object_literal.h"
#include "project/source/script_scan.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"
#include "shell/path_keys.h"
#include "vault/front_matter_reader.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

struct LockFile {
  std::string_view name;
  std::string_view tool;
};
// The order is the priority: package_manager walks it from the top, and when several lock files
// are there but none of their tools runs, the first one found wins.
constexpr std::array<LockFile, 5> kLockFiles = {{
    {"pnpm-lock.yaml", "pnpm"},
    {"yarn.lock", "yarn"},
    {"bun.lockb", "bun"},
    {"bun.lock", "bun"},
    {"package-lock.json", "npm"},
}};

bool is_package_manager(std::string_view name) {
  return name == "pnpm" || name == "npm" || name == "yarn" || name == "bun";
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

std::size_t skip_ascii_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_ascii_space(text[i])) ++i;
  return i;
}

bool path_exists_in(const fs::path& folder, std::string_view name) {
  struct stat st;
  return ::stat((folder / name).c_str(), &st) == 0;
}

// Gives nothing for an unreadable or invalid file, a value that is no string, or a name outside
// the four known ones, so that the lock files decide instead.
std::optional<std::string> package_manager_of_package_json(SiteFiles& files, const fs::path& root) {
  auto text = files.read_whole(root / "package.json");
  if (!text) return std::nullopt;
  std::string_view body = *text;
  while (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  auto doc = parse_json_or_discarded(body);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto member = doc.find("packageManager");
  if (member == doc.end() || !member->is_string()) return std::nullopt;
  std::string_view value = member->get_ref<const std::string&>();
  auto name = trim_ascii(value.substr(0, value.find('@')));
  if (!is_package_manager(name)) return std::nullopt;
  return std::string(name);
}

// The second part names the file that settled the choice and stays empty when none did.
// package.json comes first, then the lock files, then whatever runs; a lone lock file is believed
// without a probe.
std::pair<std::string, std::string> package_manager(SiteFiles& files, const fs::path& root,
                                                    const DetectOptions& options) {
  if (auto named = package_manager_of_package_json(files, root)) return {*named, "package.json"};
  std::vector<const LockFile*> found;
  for (const auto& lock : kLockFiles)
    if (path_exists_in(root, lock.name)) found.push_back(&lock);
  if (found.empty()) {
    // No lock file names one: the first manager this computer runs, so a site started with npm
    // alone is not sent to a pnpm that is not there.
    for (std::string_view tool : {"pnpm", "npm", "yarn", "bun"})
      if (!probe_tool(tool, options.probe_limit)) return {std::string(tool), ""};
    return {"pnpm", ""};
  }
  // With pnpm-lock.yaml and yarn.lock side by side and no working pnpm, the answer is yarn from
  // yarn.lock.
  if (found.size() > 1) {
    std::map<std::string_view, bool> works;  // bun.lockb and bun.lock share one probe
    for (const auto* lock : found) {
      auto [it, fresh] = works.try_emplace(lock->tool);
      if (fresh) it->second = !probe_tool(lock->tool, options.probe_limit);
      if (it->second) return {std::string(lock->tool), std::string(lock->name)};
    }
  }
  return {std::string(found[0]->tool), std::string(found[0]->name)};
}

// Here "unknown" stands for a value that is there but is none of the three words, unlike the
// "ignore" that trailing_slash gives for an unset key.
std::string verdict_of_slash(std::string_view candidate) {
  candidate = trim_ascii(candidate);
  if (candidate == "never" || candidate == "always" || candidate == "ignore") return std::string(candidate);
  return "unknown";
}

std::string site_url(std::string_view text) {
  text = trim_ascii(text);
  if (!text.starts_with("https://") && !text.starts_with("http://")) return "";
  while (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

// The lookup leads three ways: a literal is judged at once, a key with another value is evaluated
// and ends in "unknown" if that fails, and only an absent key sends the search to the
// integrations.
std::string trailing_slash(std::string_view config, std::string_view stripped, const ScriptScope& scope,
                           const ResolutionContext& ctx) {
  auto lookup = literal_value_of_key(config, "trailingSlash");
  if (auto* literal = std::get_if<std::string>(&lookup)) return verdict_of_slash(*literal);
  if (std::holds_alternative<NotALiteral>(lookup)) {
    auto expr = property_expression(stripped, "trailingSlash");
    if (!expr) return "unknown";
    auto value = evaluate_js_value(*expr, scope, ctx, 0);
    if (!value || !value->is_string()) return "unknown";
    return verdict_of_slash(value->get_ref<const std::string&>());
  }
  auto set = integration_key_value(stripped, "trailingSlash", ctx);
  if (!set) return "ignore";
  if (set->first.is_string()) return verdict_of_slash(set->first.get_ref<const std::string&>());
  // The data value may be a flag that the setter turns into a word. With `true` and `x ? 'always'
  // : 'never'` the then branch is taken and gives "always".
  if (auto t = split_ternary(set->second)) {
    auto branch = js_truthy(set->first) ? t->then_branch : t->else_branch;
    if (auto literal = string_literal_value(branch)) return verdict_of_slash(*literal);
  }
  return "ignore";
}

// Unlike trailing_slash it asks no integration, and an expression that cannot be evaluated counts
// as no base.
std::string base_path(std::string_view config, std::string_view stripped, const ScriptScope& scope,
                      const ResolutionContext& ctx) {
  auto lookup = literal_value_of_key(config, "base");
  if (auto* literal = std::get_if<std::string>(&lookup)) return normalize_base_path(*literal);
  if (std::holds_alternative<Absent>(lookup)) return "";
  auto expr = property_expression(stripped, "base");
  if (!expr) return "";
  auto value = evaluate_js_value(*expr, scope, ctx, 0);
  if (!value || !value->is_string()) return "";
  return normalize_base_path(value->get_ref<const std::string&>());
}

std::string site_of(std::string_view config, std::string_view stripped, const ScriptScope& scope,
                    const ResolutionContext& ctx) {
  auto lookup = literal_value_of_key(config, "site");
  if (auto* literal = std::get_if<std::string>(&lookup)) {
    if (auto url = site_url(*literal); !url.empty()) return url;
  }
  JsValue v;
  if (auto expr = property_expression(stripped, "site")) v = evaluate_js_value(*expr, scope, ctx, 0);
  // The integrations are asked only when the expression yields no value at all; one that is
  // present but not a web address ends in an empty string.
  if (!v) {
    if (auto set = integration_key_value(stripped, "site", ctx)) v = set->first;
  }
  if (!v || !v->is_string()) return "";
  return site_url(v->get_ref<const std::string&>());
}

std::string build_format(std::string_view stripped) {
  for (auto at = find_text(stripped, "build"); at != std::string_view::npos; at = find_text(stripped, "build", at + 5)) {
    if (at > 0 && (is_identifier_byte(stripped[at - 1]) || stripped[at - 1] == '.')) continue;
    std::size_t i = at + 5;
    if (i < stripped.size() && (stripped[i] == '\'' || stripped[i] == '"')) ++i;
    i = skip_ascii_space(stripped, i);
    if (i >= stripped.size() || stripped[i] != ':') continue;
    i = skip_ascii_space(stripped, i + 1);
    if (i >= stripped.size() || stripped[i] != '{') continue;
    // Counts braces from the opening one: `{ a: {} }` goes 1, 2, 1, 0 and ends at the last.
    // Without a closing brace `end` stays at the text's end and the rest is searched.
    std::size_t depth = 0, end = stripped.size();
    for (std::size_t j = i; j < stripped.size(); ++j) {
      if (stripped[j] == '{') ++depth;
      else if (stripped[j] == '}' && --depth == 0) {
        end = j;
        break;
      }
    }
    auto inner = stripped.substr(i + 1, end - (i + 1));
    auto lookup = literal_value_of_key(inner, "format");
    if (auto* literal = std::get_if<std::string>(&lookup)) {
      auto format = trim_ascii(*literal);
      if (format == "directory" || format == "file" || format == "preserve") return std::string(format);
    }
  }
  return "directory";
}

// The inner text of the object after `(` `{` at `pos` (white space allowed between).
std::optional<std::string_view> call_object_after(std::string_view text, std::size_t pos) {
  auto i = skip_ascii_space(text, pos);
  if (i >= text.size() || text[i] != '(') return std::nullopt;
  i = skip_ascii_space(text, i + 1);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  return find_matching_brace(text, i);
}

// The `site` group is searched before the top level. Objects at the top level are refused, so
// asking for `site` never returns the whole group as if it were the address.
std::optional<nlohmann::json> data_value(const nlohmann::json& doc, std::string_view key) {
  if (!doc.is_object()) return std::nullopt;
  const std::string k(key);
  if (auto site = doc.find("site"); site != doc.end() && site->is_object()) {
    if (auto v = site->find(k); v != site->end()) return *v;
  }
  if (auto v = doc.find(k); v != doc.end() && !v->is_object()) return *v;
  return std::nullopt;
}

bool ends_with_data_extension(std::string_view path) {
  std::string lower(path);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.ends_with(".yaml") || lower.ends_with(".yml") || lower.ends_with(".json");
}

}  // namespace

// The first plain quoted value wins, even after a hit that is none: `base: x` followed by `base:
// '/docs'` gives `/docs`. NotALiteral says the key was seen without such a value, Absent that it
// was not seen, and callers choose their next step by that. Comments are stripped here, so raw
// text may be passed.
KeyLookup literal_value_of_key(std::string_view text, std::string_view key) {
  if (key.empty()) return Absent{};
  const std::string t = strip_comments(text);
  bool found = false;
  for (auto at = find_text(t, key); at != std::string_view::npos; at = find_text(t, key, at + key.size())) {
    if (at > 0 && (is_identifier_byte(t[at - 1]) || t[at - 1] == '.')) continue;
    std::size_t i = at + key.size();
    // A key may be quoted, as in `'base': '/x'`; its opening quote passes the check above, and the
    // closing one is skipped here.
    if (i < t.size() && (t[i] == '\'' || t[i] == '"')) ++i;
    i = skip_ascii_space(t, i);
    if (i >= t.size() || t[i] != ':') continue;
    i = skip_ascii_space(t, i + 1);
    if (i >= t.size()) return NotALiteral{};
    char q = t[i];
    if (q == '"' || q == '\'' || q == '`') {
      std::size_t j = i + 1;
      while (j < t.size() && t[j] != q) j += t[j] == '\\' ? 2 : 1;
      if (j >= t.size()) return NotALiteral{};
      auto content = std::string_view(t).substr(i + 1, j - i - 1);
      if (content.find("${") == std::string_view::npos) return std::string(content);
    }
    found = true;
  }
  if (found) return NotALiteral{};
  return Absent{};
}

// Returns the source text of the value, for the evaluator. The key must follow `{` or `,`, which
// tells a property from other uses of the word. Callers pass the stripped configuration, as
// comments are not recognised here.
std::optional<std::string> property_expression(std::string_view text, std::string_view key) {
  std::size_t from = 0;
  for (auto at = find_next_identifier(text, key, from); at != std::string_view::npos;
       at = find_next_identifier(text, key, from)) {
    auto before = trim_white_space_end(text.substr(0, at));
    if (before.empty() || (before.back() != '{' && before.back() != ',')) continue;
    auto i = skip_ascii_space(text, at + key.size());
    if (i >= text.size()) continue;
    // Shorthand `{ base }`: the key is itself the expression, a name for the evaluator to look up.
    if (text[i] == ',' || text[i] == '}') return std::string(key);
    if (text[i] != ':') continue;
    // The value ends at a comma or closing bracket outside all nesting and quotes. In `base: f(a,
    // 'b,c'), site` the first comma is at depth 1 and the second inside quotes, so the result is
    // `f(a, 'b,c')`.
    std::size_t start = i + 1, depth = 0, j = start;
    char quote = 0;
    for (; j < text.size(); ++j) {
      char c = text[j];
      if (quote) {
        if (c == '\\') ++j;
        else if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'' || c == '`') quote = c;
      else if (c == '(' || c == '[' || c == '{') ++depth;
      else if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    // An escape at the very end of the text can push `j` one past it, hence the min.
    return std::string(trim_white_space(text.substr(start, std::min(j, text.size()) - start)));
  }
  return std::nullopt;
}

// Follows a setting through an imported integration. The module must pass the key to updateConfig,
// and the configuration must call the import with an object that names a YAML or JSON file; the
// value is read from there. It is paired with the setter's source text, which trailing_slash needs
// to read a ternary.
std::optional<std::pair<nlohmann::json, std::string>> integration_key_value(std::string_view stripped,
                                                                            std::string_view key,
                                                                            const ResolutionContext& ctx) {
  // The data file's path is resolved with an empty alias list, unlike the import sources.
  ResolutionContext plain{ctx.root, {}, ctx.files};
  for (const auto& binding : parse_imports(stripped)) {
    auto module = resolve_module_path(binding.source, ctx.root, ctx);
    if (!module) continue;
    const std::string* text = ctx.files.read_limited(*module);
    if (!text) continue;
    auto script = astro_script(module->string(), *text);

    std::optional<std::string_view> setter;
    std::size_t from = 0;
    for (auto at = find_next_identifier(script, "updateConfig", from); at != std::string_view::npos && !setter;
         at = find_next_identifier(script, "updateConfig", from)) {
      if (auto inner = call_object_after(script, at + 12)) setter = find_property(*inner, key);
    }
    if (!setter) continue;

    // The second search runs over the configuration instead of the module, so the position starts
    // again.
    from = 0;
    for (auto at = find_next_identifier(stripped, binding.local, from); at != std::string_view::npos;
         at = find_next_identifier(stripped, binding.local, from)) {
      auto options = call_object_after(stripped, at + binding.local.size());
      if (!options) continue;
      for (auto piece : split_top_level_commas(*options)) {
        auto colon = top_level_colon(piece);
        if (!colon) continue;
        auto p = string_literal_value(piece.substr(*colon + 1));
        if (!p || !ends_with_data_extension(*p)) continue;
        // In JavaScript a specifier without a leading dot names a package, so `src/site.yaml`
        // becomes `./src/site.yaml`.
        std::string data_path = p->starts_with('.') ? std::string(*p) : "./" + std::string(*p);
        auto file = resolve_module_path(data_path, ctx.root, plain);
        if (!file) continue;
        const std::string* data = ctx.files.read_limited(*file);
        if (!data) continue;
        auto doc = parse_yaml(*data);
        if (!doc) continue;
        if (auto value = data_value(*doc, key)) return std::pair{*value, std::string(trim_white_space(*setter))};
      }
    }
  }
  return std::nullopt;
}

// The order of `keys` decides, not that of the text, and an empty literal passes the turn to the
// next key.
std::string first_literal_value(std::string_view text, std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    auto lookup = literal_value_of_key(text, key);
    if (auto* literal = std::get_if<std::string>(&lookup); literal && !literal->empty()) return *literal;
  }
  return "";
}

// `docs/`, `/docs` and `//docs//` all become `/docs`; a lone `/` becomes empty, the same as no
// base.
std::string normalize_base_path(std::string_view text) {
  text = trim_ascii(text);
  while (text.starts_with('/')) text.remove_prefix(1);
  while (text.ends_with('/')) text.remove_suffix(1);
  if (text.empty()) return "";
  return "/" + std::string(text);
}

// A path that cannot be resolved is an error, but when no Astro root is found the call still
// succeeds, with JSON null.
Result detect_project(std::string_view vault, const DetectOptions& options) {
  auto folder = resolve_project_path(vault);
  if (!folder) return fail(folder.error());
  auto found_root = find_astro_root(*folder);
  if (!found_root) return ordered_json(nullptr);
  const fs::path root = *found_root;
  SiteFiles files(root);

  auto [manager, manager_source] = package_manager(files, root, options);

  // These stand when the configuration is missing or unreadable. The slash rule is then "unknown",
  // while a readable configuration that sets none gives "ignore".
  std::string slash = "unknown", base, site, format = "directory";
  std::optional<std::string> config;
  if (auto config_path = find_first_existing(root, kAstroConfigCandidates)) config = files.read_whole(*config_path);
  if (config) {
    const std::string stripped = strip_comments(*config);
    ResolutionContext ctx{root, read_tsconfig_aliases(root), files};
    ScriptScope scope{stripped, root};
    slash = trailing_slash(*config, stripped, scope, ctx);
    base = base_path(*config, stripped, scope, ctx);
    site = site_of(*config, stripped, scope, ctx);
    format = build_format(stripped);
  }

  std::string title, prefix, suffix, title_template;
  if (auto site_path = find_first_existing(root, kSiteConfigCandidates)) {
    if (auto text = files.read_whole(*site_path)) {
      title = first_literal_value(*text, {"siteTitle", "title", "name"});
      prefix = first_literal_value(*text, {"titlePrefix"});
      suffix = first_literal_value(*text, {"titleSuffix"});
      title_template = first_literal_value(*text, {"titleTemplate"});
    }
  }

  // Each key is present even when its value was not found, with an empty string or the default in
  // its place.
  ordered_json info = ordered_json::object();
  info["root"] = path_display(root);
  info["hasAstro"] = true;
  info["packageManager"] = manager;
  info["packageManagerSource"] = manager_source;
  info["trailingSlash"] = slash;
  info["base"] = base;
  info["site"] = site;
  info["buildFormat"] = format;
  info["siteTitle"] = title;
  info["titlePrefix"] = prefix;
  info["titleSuffix"] = suffix;
  info["titleTemplate"] = title_template;
  return info;
}

}  // namespace wexa
