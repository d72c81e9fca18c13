#pragma once
// The addresses of the outside services the core talks to.
#include <optional>
#include <string>
#include <string_view>

namespace wexa {

struct StockEndpoints {
  std::string pexels_search;  // ".../v1/search"
  std::string unsplash_base;  // ends with "/": "search/photos" follows
  std::string pixabay_search; // ".../api/"
};

/// The services' own addresses, or with `base` (an http(s) address) in place of the scheme,
/// host and port of all three; the paths stay, so one test server can tell them apart. A base
/// that is no http(s) address is ignored.
StockEndpoints stock_endpoints_for(std::optional<std::string_view> base);

/// The endpoints of this run: WEXA_STOCK_BASE_URL, read once at first use, overrides the base.
const StockEndpoints& stock_endpoints();

}  // namespace wexa
