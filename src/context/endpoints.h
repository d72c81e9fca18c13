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

/// Where theme releases are asked for. The built-in themes' release server and the GitHub owner
/// of the built-in GitHub theme are fixed when Wexa is built.
struct ThemeEndpoints {
  std::string github_api;     // base address without a trailing "/": "https://api.github.com"
  std::string github_owner;   // owner of the built-in GitHub theme's repository
  std::string releases_host;  // the built-in themes' release server, a host name
  /// A full base address (no trailing "/") that replaces "https://" + releases_host for the
  /// built-in themes only; a host that a site names itself is never redirected.
  std::optional<std::string> releases_base;
};

/// The built-in addresses, with `github_api` and `releases_base` replaced by the given full
/// http(s) base addresses (trailing "/" dropped); an override that is no http(s) address is ignored.
ThemeEndpoints theme_endpoints_for(std::optional<std::string_view> github_api,
                                   std::optional<std::string_view> releases_base);

/// The endpoints of this run: WEXA_GITHUB_API_URL and WEXA_THEME_RELEASES_URL, read once at
/// first use, are the overrides.
const ThemeEndpoints& theme_endpoints();

/// Where Wexa itself asks whether a newer version is out.
struct UpdateEndpoints {
  std::string manifest;  // the release manifest, ".../latest.json"
};

/// The built-in addresses, with the manifest's replaced by `manifest` when that is an http(s)
/// address (an override that is not is ignored).
UpdateEndpoints update_endpoints_for(std::optional<std::string_view> manifest);

/// The endpoints of this run: WEXA_UPDATE_URL, read once at first use, replaces the manifest's.
const UpdateEndpoints& update_endpoints();

/// "Wexa/" and the version of this build: the User-Agent of theme traffic.
std::string wexa_user_agent();

}  // namespace wexa
