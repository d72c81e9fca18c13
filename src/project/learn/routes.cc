/*
 * Turns the page tree into a list of routes. For each page, learn_routes reads the path for prefix
 * and parameters, then the script for imported functions and the collection, and lastly asks
 * fill_route_attributes for the details. Each step can reject the page, and the cheaper path test
 * comes before the file is read. Routes gather in a candidate list that merges pages with the same
 * collection, prefix and locale flag. A final pass over that list settles which routes stay, as
 * this depends on whether some page renders the collection.
 */
#include "project/learn/routes.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "project/learn/collections.h"
#include "project/learn/page_params.h"
#include "project/resolve/exports.h"
#include "project/resolve/layout.h"
#include "project/resolve/module_path.h"
#include "project/source/script_scan.h"
#include "project/source/text_scan.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

// Follows symbolic links, and a failed stat counts as no folder.
bool is_folder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Changes A to Z alone and keeps the length, so a suffix found in the lowered copy can be cut from
// the original by its size.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void add_unique(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// What a page's path says: nothing when it is no entry page.
struct PagePath {
  std::string url_prefix;
  std::string param;
  // Both come from the first segment before the entry's own: rest0 from a `[...x]` form, loc0 from
  // a `[x]` that is a locale parameter.
  std::optional<std::string> rest0, loc0;
  bool directly_in_pages = false;
};

// For `docs/[...slug].astro` the file name loses its extension, `[...slug]` becomes the parameter
// `slug`, and `docs` remains as a static segment, giving the prefix `/docs/`. A page with no
// static segments gets `/`.
std::optional<PagePath> read_page_path(const fs::path& rel) {
  std::vector<std::string> segs;
  for (const auto& part : rel) {
    if (part.empty() || part == "." || part == ".." || part.has_root_directory()) continue;
    segs.push_back(utf8_lossy(part.native()));
  }
  if (segs.empty()) return std::nullopt;
  PagePath out;
  // Taken before an index file is removed, so `[slug].astro` counts as directly in pages and
  // `[slug]/index.astro` does not.
  out.directly_in_pages = segs.size() == 1;
  auto& file = segs.back();
  if (!ascii_lower(file).ends_with(".astro")) return std::nullopt;
  file.resize(file.size() - 6);
  // An index file stands for its folder, so the folder's segment becomes the last one. The
  // top-level index leaves nothing and is refused below.
  if (ascii_lower(file) == "index") segs.pop_back();

  if (segs.empty()) return std::nullopt;
  const std::string slug = segs.back();
  segs.pop_back();
  if (!is_dynamic_segment(slug)) return std::nullopt;

  if (!segs.empty()) {
    const auto& first = segs.front();
    out.rest0 = rest_param_name(first);
    if (is_dynamic_segment(first) && !first.starts_with("[...")) {
      auto inner = first.substr(1, first.size() - 2);
      if (is_locale_param(inner)) out.loc0 = inner;
    }
  }
  std::vector<std::string> statics;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    // Rest segments and a leading locale parameter add nothing to the prefix. Another bracketed
    // segment leaves the prefix without a fixed text, so the page is refused.
    if (rest_param_name(segs[i])) continue;
    if (i == 0 && out.loc0) continue;
    if (segs[i].find('[') != std::string::npos) return std::nullopt;
    statics.push_back(segs[i]);
  }

  std::string_view param = std::string_view(slug).substr(1, slug.size() - 2);
  while (param.starts_with("...")) param.remove_prefix(3);
  // A page whose last parameter is the locale shows one page per language, not one per entry.
  if (is_locale_param(param)) return std::nullopt;
  out.param = std::string(param);

  out.url_prefix = "/";
  for (const auto& s : statics) out.url_prefix += s + "/";
  return out;
}

std::vector<ImportedFunction> imported_functions(std::string_view body, const std::vector<ImportBinding>& imports,
                                                 const fs::path& dir, const ResolutionContext& ctx) {
  auto called = called_identifiers(body);
  // Calls whose result is dropped go last, since collection_from_functions takes the first
  // function that yields a name. The stable sort keeps the order within both groups.
  std::stable_sort(called.begin(), called.end(), [&](const std::string& a, const std::string& b) {
    return !is_discarded_call(body, a) && is_discarded_call(body, b);
  });
  std::vector<ImportedFunction> out;
  for (const auto& name : called) {
    auto dot = name.find('.');
    std::string head = name.substr(0, dot);
    std::optional<std::string> tail;
    if (dot != std::string::npos) tail = name.substr(dot + 1);
    auto binding = std::find_if(imports.begin(), imports.end(), [&](const ImportBinding& b) { return b.local == head; });
    if (binding == imports.end()) continue;
    std::string function;
    // `ns.load()` fits a namespace import and `load()` a named or default one. A dotted call on a
    // named import is a method of that value, not an exported function.
    if (binding->imported == "*") {
      if (!tail) continue;
      function = *tail;
    } else {
      if (tail) continue;
      function = binding->imported;
    }
    auto module = resolve_module_path(binding->source, dir, ctx);
    if (!module) continue;
    const std::string* text = ctx.files.read_limited(*module);
    if (!text) continue;
    auto traced = trace_export(*module, *text, function, ctx);
    // With no traced export the module's own script is kept. Its function text is then empty,
    // which leads to the sole-collection test below.
    if (!traced) traced = TracedExport{astro_script(module->string(), *text), function};
    ImportedFunction record;
    record.texts = imported_function_text(traced->script, traced->name);
    if (record.texts.empty()) {
      auto names = collect_collection_names(traced->script);
      // Without the function's text, a collection name is believed just when the script mentions
      // exactly one.
      if (names.size() == 1) record.sole_collection = names[0];
    }
    // `default` says nothing about the collection, so the local import name is kept for matching
    // against collection names.
    record.name = function == "default" ? head : function;
    out.push_back(std::move(record));
  }
  return out;
}

std::optional<std::string> collection_from_functions(const std::vector<ImportedFunction>& functions) {
  for (const auto& f : functions) {
    std::vector<std::string> names;
    std::optional<std::string> first_of_first_text;
    for (const auto& text : f.texts) {
      auto found = collect_collection_names(text);
      if (!found.empty() && !first_of_first_text) first_of_first_text = found[0];
      for (auto& n : found) add_unique(names, n);
    }
    // With several collections in one function, its lower-cased name is tried as a hint. Failing
    // that, the first name of the first text that has one is used.
    if (names.size() >= 2) {
      if (auto pick = earliest_mention(ascii_lower(f.name), names)) return pick;
    }
    if (first_of_first_text) return first_of_first_text;
    if (f.sole_collection) return f.sole_collection;
  }
  return std::nullopt;
}

// Evidence is tried from nearest to weakest: the body, imported functions if the page renders
// entries, the whole script, the last folder of the prefix, then a collection called `pages`. The
// last two need a known collection name.
std::optional<std::string> page_collection(std::string_view body, std::string_view script, bool renders,
                                           const std::vector<ImportedFunction>& functions, const PagePath& page,
                                           const std::vector<std::string>& names) {
  if (auto found = collect_collection_names(body); !found.empty()) return found[0];
  if (renders) {
    if (auto found = collection_from_functions(functions)) return found;
  }
  if (auto found = collect_collection_names(script); !found.empty()) return found[0];
  std::string_view prefix = page.url_prefix;
  while (prefix.ends_with('/')) prefix.remove_suffix(1);
  // `/docs/guides/` gives `guides`. For `/` nothing is left, rfind answers npos, and npos + 1
  // wraps to 0, so `last` is empty.
  auto last = prefix.substr(prefix.rfind('/') + 1);
  if (!last.empty() && std::find(names.begin(), names.end(), last) != names.end()) return std::string(last);
  if (page.directly_in_pages && std::find(names.begin(), names.end(), "pages") != names.end()) return "pages";
  return std::nullopt;
}

}  // namespace

LearnedRoutes learn_routes(const ResolutionContext& ctx, const std::vector<std::string>& names) {
  LearnedRoutes out;
  const fs::path pages_dir = ctx.root / "src" / "pages";
  if (!is_folder(pages_dir)) return out;
  std::vector<fs::path> pages;
  collect_astro_pages(pages_dir, pages);
  // Counts the pages found, including those rejected below.
  out.astro_page_count = static_cast<std::uint32_t>(pages.size());

  std::vector<RouteRule> candidates;
  for (const auto& page_file : pages) {
    auto page = read_page_path(page_file.lexically_relative(pages_dir));
    if (!page) continue;
    const std::string* text = ctx.files.read_limited(page_file);
    if (!text) continue;
    const std::string script = astro_script(page_file.string(), *text);
    if (!find_identifier(script, "paginate").empty()) continue;
    auto declaration = find_declaration(script, "getStaticPaths");
    // Without getStaticPaths the whole script serves as the body.
    std::string_view body = declaration ? *declaration : std::string_view(script);

    const fs::path dir = page_file.has_parent_path() ? page_file.parent_path() : pages_dir;
    const auto imports = parse_imports(script);
    bool renders = renders_entry_content(script, *text) || layout_renders_content(imports, *text, dir, ctx);
    // Collecting values in a Set without rendering an entry suggests a listing, such as one page
    // per tag, so the page is passed over.
    if (!renders && declaration && find_text(*declaration, "new Set(") != std::string_view::npos) continue;

    // Recorded before the collection is known, so a prefix is reported even when its page yields
    // no route.
    add_unique(out.entry_route_prefixes, page->url_prefix);

    auto functions = imported_functions(body, imports, dir, ctx);
    auto collection = page_collection(body, script, renders, functions, *page, names);
    if (!collection) continue;

    const bool locale_prefixed = page->loc0.has_value();
    auto same = std::find_if(candidates.begin(), candidates.end(), [&](const RouteRule& r) {
      return r.collection == *collection && r.url_prefix == page->url_prefix && r.locale_prefixed == locale_prefixed;
    });
    if (same != candidates.end()) {
      // The first page's attributes stand; a later one can only turn renders on.
      same->renders = same->renders || renders;
      continue;
    }

    RouteRule route;
    route.collection = *collection;
    route.url_prefix = page->url_prefix;
    route.locale_prefixed = locale_prefixed;
    route.renders = renders;
    PageRouteInput input{body, script, page->param, page->rest0, page->loc0, dir, functions};
    auto extra = fill_route_attributes(route, input, candidates, ctx);
    candidates.push_back(std::move(route));
    if (extra) candidates.push_back(std::move(*extra));
  }

  // The set must be complete before filtering, because a rendering route may come after one that
  // it displaces. It also holds its own copies of the names, which the moves below cannot empty.
  std::set<std::string> rendered;
  for (const auto& r : candidates)
    if (r.renders) rendered.insert(r.collection);
  for (auto& r : candidates)
    if (r.renders || !rendered.count(r.collection)) out.routes.push_back(std::move(r));
  return out;
}

}  // namespace wexa
