#pragma once
// The parts of the project model that do not depend on the pages: collections and MDX use,
// the content and Astro configuration texts, the theme family, the documentation route of a
// Starlight site and the i18n defaults.
#include <optional>
#include <string>
#include <vector>

#include "project/learn/collections.h"
#include "project/learn/route_attributes.h"
#include "project/resolve/site_files.h"

namespace wexa {

/// Texts the answer carries are refused from this size on.
inline constexpr std::size_t kAnswerTextCap = 512000;

struct NamedCollection {
  std::string name;
  CollectionStats stats;
};

struct FoundCollections {
  std::vector<NamedCollection> collections;
  bool has_mdx = false;
};

/// The folders of src/content, sorted by lower-cased name; without src/content, the notes of
/// src/pages/posts and src/pages/blog.
FoundCollections find_collections(const std::filesystem::path& root);

/// A configuration file found among the candidates, with its whole text when it is readable
/// UTF-8 below kAnswerTextCap bytes.
struct ConfigText {
  std::optional<std::string> path;
  std::optional<std::string> source;
};
ConfigText content_config_text(SiteFiles& files);
ConfigText astro_config_text(SiteFiles& files);

/// "starlight", "tolvo", "lurio", "custom" or "unknown", by the markers of the Astro
/// configuration, package.json and the site configuration.
std::string theme_family(SiteFiles& files);

/// Appends the docs route at "/" for a Starlight site that has none yet.
void add_starlight_route(const std::string& family, std::vector<RouteRule>& routes);

struct LocaleSettings {
  std::optional<std::string> default_locale;
  std::optional<bool> prefix_default_locale;
};

/// `i18n.defaultLocale` and `i18n.routing.prefixDefaultLocale` of the Astro configuration text.
LocaleSettings locale_settings(std::string_view astro_config_source, const ResolutionContext& context);

}  // namespace wexa
