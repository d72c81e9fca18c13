#pragma once
// Route learning: which page files render the entries of which collection, under which URL
// prefix, read from the pages below src/pages.
#include <cstdint>
#include <string>
#include <vector>

#include "project/learn/route_attributes.h"
#include "project/resolve/site_files.h"

namespace wexa {

struct LearnedRoutes {
  std::vector<RouteRule> routes;
  std::vector<std::string> entry_route_prefixes;
  std::uint32_t astro_page_count = 0;
};

/// The routes of the pages below `<root>/src/pages`, given the site's collection names. Pages
/// that cannot be read or are not entry pages add nothing; a route that does not render entries
/// is dropped when another route of its collection does.
LearnedRoutes learn_routes(const ResolutionContext& context, const std::vector<std::string>& collection_names);

}  // namespace wexa
