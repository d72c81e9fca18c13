#pragma once
// How a page turns an entry into a URL, read from its code by plain text patterns: kept
// folders, slug and locale fields, stripped prefixes and index names, excluded ids.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/resolve/site_files.h"

namespace wexa {

struct RouteRule {
  std::string collection;
  std::string url_prefix;
  bool keeps_folders = false;
  std::optional<std::string> slug_field;
  std::optional<std::string> locale_field;
  bool locale_prefixed = false;
  std::optional<std::string> dropped_prefix;
  std::vector<std::string> not_page_prefixes;
  std::optional<std::string> index_name;
  /// While pages are read: the page shows the entry's body. Not part of the answer.
  bool renders = false;
};

/// A function of another module that a page's getStaticPaths calls.
struct ImportedFunction {
  std::string name;
  std::vector<std::string> texts;
  std::optional<std::string> sole_collection;
};

/// What route learning knows of one page when it asks for the attributes.
struct PageRouteInput {
  std::string_view body;
  std::string_view script;
  std::string param;
  std::optional<std::string> rest0;
  std::optional<std::string> loc0;
  std::filesystem::path folder;
  const std::vector<ImportedFunction>& functions;
};

/// The route's attributes, filled into `route` (collection, prefix and locale flag already
/// set); answers the extra locale-prefixed route of a `[...lang]` page when one is due.
std::optional<RouteRule> fill_route_attributes(RouteRule& route, const PageRouteInput& page,
                                               const std::vector<RouteRule>& candidates,
                                               const ResolutionContext& context);

/// The id prefixes the texts exclude: `!x.id.startsWith('p')`, `!x.id.match(/^p/)` and
/// `x.id.match(/^(?!p)/)`.
void collect_not_page_prefixes(std::string_view text, std::vector<std::string>& prefixes);

/// The index name that `id.replace('/index', '')` strips, from the first call that fits.
std::optional<std::string> index_name_of(std::string_view body);

/// The folder prefix the slug value strips with its first `.replace(prefix, '')`.
std::optional<std::string> dropped_prefix_of(std::string_view value, std::string_view script,
                                             const std::filesystem::path& folder, const ResolutionContext& context);

}  // namespace wexa
