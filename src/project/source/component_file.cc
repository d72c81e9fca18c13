/*
 * Turns one component source file into a ComponentInfo record, and such a record into JSON.
 * parse_component_file checks the file name, gets the text from the given reader and passes it to
 * read_astro or read_react by extension. Both try find_props_declaration first and fall back on
 * parse_destructured_props when no declared type yields members. A process-wide counter of read
 * attempts is the state shared between calls.
 */
#include "project/source/component_file.h"

#include "shell/file_read.h"
#include "project/source/js_syntax.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

std::atomic<std::uint64_t> g_opened{0};

// The relative path below the root, part by part; empty when the file lies elsewhere.
std::string relative_below(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    // Parts are compared whole, so /site does not count as the root of /sitemap/A.astro.
    if (p == path.end() || *p != *r) return {};
  }
  std::string rel;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!rel.empty()) rel.push_back('/');
    rel += utf8_lossy(p->native());
  }
  return rel;
}

void read_astro(std::string_view text, std::string_view name, ComponentInfo& info) {
  std::string_view script, tmpl = text;
  if (auto open = find_text(text, "---"); open != std::string_view::npos) {
    // The closing fence must follow a line break, so dashes in the middle of a script line do not
    // end the script. Without it the script stays empty and the whole text counts as template.
    auto close = find_text(text, "\n---", open + 3);
    if (close != std::string_view::npos) {
      script = text.substr(open + 3, close - open - 3);
      tmpl = text.substr(close + 4);
    }
  }
  info.accepts_children = find_text(tmpl, "<slot") != std::string_view::npos;
  if (auto props = find_props_declaration(script, name)) {
    info.props = std::move(*props);
    return;
  }
  auto at = find_text(script, "Astro.props");
  if (at == std::string_view::npos) return;
  // The last '=' before Astro.props is taken as the assignment, so an earlier one that gives a
  // default, as in { size = 'md' }, stays part of the pattern.
  auto eq = script.substr(0, at).rfind('=');
  if (eq == std::string_view::npos) return;
  auto before = trim_white_space_end(script.substr(0, eq));
  if (!before.ends_with('}')) return;
  std::size_t depth = 0;
  // Walks back from the final '}' to the '{' that balances it: for { a: { b } } the depth goes 1,
  // 2, 1, 0. The first character seen is that '}', so depth is above zero before any decrement.
  for (std::size_t i = before.size(); i-- > 0;) {
    if (before[i] == '}') {
      ++depth;
    } else if (before[i] == '{' && --depth == 0) {
      info.props = parse_destructured_props(before.substr(i + 1, before.size() - 1 - i - 1));
      return;
    }
  }
}

void read_react(std::string_view text, std::string_view name, ComponentInfo& info) {
  info.accepts_children = find_text(text, "PropsWithChildren") != std::string_view::npos;
  if (auto props = find_props_declaration(text, name)) {
    info.props = std::move(*props);
  } else {
    for (std::string_view pattern : {"function ", "=> (", "= ("}) {
      auto at = find_text(text, pattern);
      if (at == std::string_view::npos) continue;
      // Searching from the start of the match lets its own '(' count: in const A = ({ x }) the "=
      // (" and the "({" overlap. paren + 1 is the '{'.
      auto paren = find_text(text, "({", at);
      if (paren == std::string_view::npos) continue;
      auto body = find_matching_brace(text, paren + 1);
      if (!body) continue;
      auto props = parse_destructured_props(*body);
      if (!props.empty()) {
        info.props = std::move(props);
        break;
      }
    }
  }
  // In React files children becomes a flag instead of a prop. The flag is only raised here, so an
  // earlier PropsWithChildren match stands.
  auto children = std::erase_if(info.props, [](const ComponentProp& p) { return p.name == "children"; });
  if (children > 0) info.accepts_children = true;
}

}  // namespace

nlohmann::ordered_json component_json(const ComponentInfo& info) {
  auto props = nlohmann::ordered_json::array();
  for (const auto& p : info.props) {
    nlohmann::ordered_json prop = {{"name", p.name}, {"type", p.type}, {"optional", p.optional}};
    if (p.default_value) prop["default"] = *p.default_value;
    props.push_back(std::move(prop));
  }
  return {
      {"name", info.name},
      {"filePath", info.file_path},
      {"importPath", info.import_path},
      {"framework", info.framework},
      {"props", std::move(props)},
      {"acceptsChildren", info.accepts_children},
      {"modifiedMs", info.modified_ms},
  };
}

std::string component_name(std::string_view stem) {
  std::string name;
  std::size_t start = 0;
  // Runs one step past the last character so that the final piece is added too: my-card gives My
  // at i = 2 and Card at i = 7. Between adjacent separators i equals start and nothing is added.
  for (std::size_t i = 0; i <= stem.size(); ++i) {
    if (i < stem.size() && stem[i] != '-' && stem[i] != '_' && stem[i] != ' ') continue;
    if (i > start) name += upper_first(stem.substr(start, i - start));
    start = i + 1;
  }
  return name;
}

std::optional<ComponentInfo> parse_component_file(const std::filesystem::path& path,
                                                  const std::filesystem::path& project_root,
                                                  const std::vector<PathAlias>& aliases,
                                                  std::uint64_t modified_ms, const ComponentFileReader& read) {
  const std::string& native = path.native();
  auto slash = native.rfind('/');
  std::string_view file_name = std::string_view(native).substr(slash == std::string::npos ? 0 : slash + 1);
  auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  auto extension = file_name.substr(dot + 1);
  auto stem = file_name.substr(0, dot);
  if (!is_valid_utf8(extension) || !is_valid_utf8(stem)) return std::nullopt;
  std::string ext(extension);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  // Counted before the read, so a file the reader refuses counts too, while one turned down by the
  // checks above does not.
  g_opened.fetch_add(1, std::memory_order_relaxed);
  auto text = read(path, kComponentFileCap);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;

  ComponentInfo info;
  info.name = component_name(stem);
  if (info.name.empty()) return std::nullopt;
  if (ext == "astro") {
    info.framework = "astro";
    read_astro(*text, info.name, info);
  } else {
    info.framework = "react";
    read_react(*text, info.name, info);
  }
  // A backslash is a name character on Linux, so the relative path keeps it.
  info.import_path = component_import_path(relative_below(path, project_root), aliases);
  info.file_path = path_display(path);
  info.modified_ms = modified_ms;
  return info;
}

std::uint64_t component_files_opened() {
  return g_opened.load(std::memory_order_relaxed);
}

}  // namespace wexa
