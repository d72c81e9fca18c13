/*
 * Answers one request by checking both paths, learning the site and writing the result as JSON
 * with a fixed key order. One SiteFiles object serves route learning and the configuration
 * readers, and the collection names found on disk are passed on to route learning. The Starlight
 * route and the locale settings come last, since they need the theme name and the Astro text.
 */
#include "project/learn/project_model.h"

#include "project/learn/project_files.h"
#include "project/learn/routes.h"
#include "project/source/path_aliases.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// Writes an empty optional as null, so its key is still present.
template <typename T>
ordered_json or_null(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json route_json(const RouteRule& r) {
  ordered_json out = ordered_json::object();
  out["collection"] = r.collection;
  out["urlPrefix"] = r.url_prefix;
  out["keepsFolders"] = r.keeps_folders;
  out["slugField"] = or_null(r.slug_field);
  out["localeField"] = or_null(r.locale_field);
  out["localePrefixed"] = r.locale_prefixed;
  out["droppedPrefix"] = or_null(r.dropped_prefix);
  out["notPagePrefixes"] = r.not_page_prefixes;
  out["indexName"] = or_null(r.index_name);
  return out;
}

ordered_json collection_json(const NamedCollection& c) {
  ordered_json out = ordered_json::object();
  out["name"] = c.name;
  out["folderNotes"] = c.stats.folder_notes;
  out["fileNotes"] = c.stats.file_notes;
  out["mdxCount"] = c.stats.mdx_count;
  out["mdCount"] = c.stats.md_count;
  return out;
}

}  // namespace

Result learn_project(std::string_view vault, std::string_view project_root) {
  // The vault is only checked, not used further; its error comes before the root's.
  if (auto checked = resolve_project_path(vault); !checked) return fail(checked.error());
  auto root = resolve_project_path(project_root);
  if (!root) return fail(root.error());

  SiteFiles files(*root);
  auto found = find_collections(*root);
  std::vector<std::string> names;
  for (const auto& c : found.collections) names.push_back(c.name);

  ResolutionContext ctx{*root, read_tsconfig_aliases(*root), files};
  auto learned = learn_routes(ctx, names);
  auto content = content_config_text(files);
  auto family = theme_family(files);
  auto astro = astro_config_text(files);
  // Must run before the routes are written out; entry_route_prefixes stays as learn_routes gave
  // it.
  add_starlight_route(family, learned.routes);
  LocaleSettings locale;
  // Without readable Astro text both locale keys become null.
  if (astro.source) locale = locale_settings(*astro.source, ctx);

  ordered_json model = ordered_json::object();
  // Set first so that a site without collections still gets the key, as [].
  model["collections"] = ordered_json::array();
  for (const auto& c : found.collections) model["collections"].push_back(collection_json(c));
  model["routes"] = ordered_json::array();
  for (const auto& r : learned.routes) model["routes"].push_back(route_json(r));
  model["contentConfig"] = or_null(content.path);
  model["contentConfigSource"] = or_null(content.source);
  model["astroConfigSource"] = or_null(astro.source);
  model["astroConfigPath"] = or_null(astro.path);
  model["hasMdx"] = found.has_mdx;
  model["themeFamily"] = family;
  model["defaultLocale"] = or_null(locale.default_locale);
  model["entryRoutePrefixes"] = learned.entry_route_prefixes;
  model["astroPageCount"] = learned.astro_page_count;
  model["prefixDefaultLocale"] = or_null(locale.prefix_default_locale);
  return model;
}

}  // namespace wexa
