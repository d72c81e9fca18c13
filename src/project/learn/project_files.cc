/*
 * Gathers site facts that need no page analysis, from folder listings and text searches.
 * Collections are counted straight from disk, while configuration files are read through the
 * SiteFiles object the caller passes in. Each configuration file is the first existing one of a
 * candidate list, and what cannot be read leaves an optional empty instead of failing. The caller
 * joins the steps: the name from theme_family goes to add_starlight_route, and the Astro text goes
 * to locale_settings.
 */
#include "project/learn/project_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "project/resolve/js_value.h"
#include "project/source/config_files.h"
#include "project/source/js_syntax.h"
#include "project/source/text_scan.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

// stat follows symbolic links, so a linked folder counts, and a failed call reads as no folder.
bool is_folder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path stays set when the text cannot be read, and no later candidate is tried.
ConfigText config_text(SiteFiles& files, std::span<const std::string_view> candidates) {
  ConfigText out;
  out.path = find_first_existing(files.root(), candidates);
  if (out.path) out.source = files.read_whole(*out.path, kAnswerTextCap);
  return out;
}

bool contains(std::string_view text, std::string_view needle) { return find_text(text, needle) != std::string_view::npos; }

// The `{...}` objects given to `i18n:` in the text, in order.
std::vector<std::string> i18n_objects(std::string_view text) {
  std::vector<std::string> out;
  for (auto at : find_identifier(text, "i18n")) {
    // Steps past the four characters of `i18n`; `i18n : {` matches, `i18n: settings` does not.
    std::size_t i = at + 4;
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    if (i >= text.size() || text[i] != '{') continue;
    // The braces are put back because member_value is given a whole object literal.
    if (auto inner = find_matching_brace(text, i)) out.push_back("{" + std::string(*inner) + "}");
  }
  return out;
}

}  // namespace

FoundCollections find_collections(const fs::path& root) {
  FoundCollections out;
  const fs::path content = root / "src" / "content";
  if (is_folder(content)) {
    // Asked of the whole content folder, so an .mdx file lying directly in it counts too.
    out.has_mdx = has_mdx_files(content);
    std::vector<std::pair<std::string, CollectionFolder>> accepted;
    for_each_folder_entry(content, [&](const FolderEntry& e) {
      if (auto folder = collection_folder_entry(content, e)) accepted.emplace_back(unicode_lower(folder->name), *folder);
      return true;
    });
    // Names equal after lower-casing keep their listing order.
    std::stable_sort(accepted.begin(), accepted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, folder] : accepted)
      out.collections.push_back({folder.name, count_collection_notes(folder.path)});
    return out;
  }
  for (std::string_view name : {"posts", "blog"}) {
    auto folder = root / "src" / "pages" / name;
    if (!is_folder(folder)) continue;
    auto stats = count_collection_notes(folder);
    // Here a folder without notes is left out; under src/content it is listed with zeros.
    if (stats.folder_notes + stats.file_notes == 0) continue;
    out.collections.push_back({std::string(name), stats});
    if (stats.mdx_count > 0) out.has_mdx = true;
  }
  return out;
}

ConfigText content_config_text(SiteFiles& files) { return config_text(files, kContentConfigCandidates); }

ConfigText astro_config_text(SiteFiles& files) { return config_text(files, kAstroConfigCandidates); }

std::string theme_family(SiteFiles& files) {
  if (auto path = find_first_existing(files.root(), kAstroConfigCandidates)) {
    if (const auto* text = files.read_limited(*path); text && (contains(*text, "starlight(") || contains(*text, "@astrojs/starlight")))
      return "starlight";
  }
  if (const auto* text = files.read_limited(files.root() / "package.json", 262144);
      text && contains(*text, "@astrojs/starlight"))
    return "starlight";
  auto path = find_first_existing(files.root(), kSiteConfigCandidates);
  if (!path) return "unknown";
  auto text = files.read_whole(*path);
  if (!text) return "unknown";
  if (contains(*text, "[CONFIG:")) {
    // Tested before the lurio markers, so a text holding CONFIG_BLOCK and SITE_LANGUAGE gives
    // tolvo.
    if (contains(*text, "FONTS_SOURCE") || contains(*text, "CONFIG_BLOCK") || contains(*text, "ROUTES_POSTS_BASE"))
      return "tolvo";
    if (contains(*text, "FONT_SOURCE") || contains(*text, "SITE_LANGUAGE") || contains(*text, "OPTIONAL_CONTENT_TYPES"))
      return "lurio";
  }
  return contains(*text, "siteConfig") ? "custom" : "unknown";
}

void add_starlight_route(const std::string& family, std::vector<RouteRule>& routes) {
  if (family != "starlight") return;
  // Both fields must match: docs at /guide/ still gets a second route at /.
  for (const auto& r : routes)
    if (r.collection == "docs" && r.url_prefix == "/") return;
  RouteRule docs;
  docs.collection = "docs";
  docs.url_prefix = "/";
  routes.push_back(std::move(docs));
}

LocaleSettings locale_settings(std::string_view source, const ResolutionContext& ctx) {
  LocaleSettings out;
  // Keeps a commented-out i18n object from being found.
  const std::string text = strip_comments(source);
  const ScriptScope scope{text, ctx.root};
  const auto objects = i18n_objects(text);
  for (const auto& object : objects) {
    auto value = member_value(object, {"defaultLocale"}, scope, ctx, 0);
    if (value && value->is_string()) {
      out.default_locale = value->get<std::string>();
      break;
    }
  }
  // A separate pass, so the two settings may come from different objects.
  for (const auto& object : objects) {
    auto value = member_value(object, {"routing", "prefixDefaultLocale"}, scope, ctx, 0);
    if (value && value->is_boolean()) {
      out.prefix_default_locale = value->get<bool>();
      break;
    }
  }
  return out;
}

}  // namespace wexa
