/*
 * Works out the service addresses from built-in values and optional overrides. The functions
 * ending in _for are given their overrides as arguments, so they can be tested without touching
 * the environment; the accessors feed them environment variables and keep the result in a static.
 * A variable changed after the first call therefore has no effect. Stock overrides keep only
 * scheme, host and port, while theme and update overrides keep their path.
 */
#include "context/endpoints.h"

#include <cstdlib>
#include <memory>

#include <curl/curl.h>

#include "shell/web_url.h"

namespace wexa {
namespace {

// scheme://host[:port] of an http(s) address; nothing for anything else.
std::optional<std::string> origin_of(std::string_view text) {
  auto checked = check_web_url(text);
  if (!checked) return std::nullopt;
  // The deleter frees the handle on every return path below.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, checked->c_str(), 0) != CURLUE_OK) return std::nullopt;
  // A part that is absent or cannot be read gives an empty string. curl allocates the text, so it
  // is copied before curl_free.
  auto part = [&](CURLUPart p) -> std::string {
    char* out = nullptr;
    if (curl_url_get(url.get(), p, &out, 0) != CURLUE_OK || out == nullptr) return "";
    std::string s(out);
    curl_free(out);
    return s;
  };
  std::string origin = part(CURLUPART_SCHEME) + "://" + part(CURLUPART_HOST);
  if (std::string port = part(CURLUPART_PORT); !port.empty()) origin += ":" + port;
  return origin;
}

}  // namespace

StockEndpoints stock_endpoints_for(std::optional<std::string_view> base) {
  std::optional<std::string> origin = base ? origin_of(*base) : std::nullopt;
  // Puts the override's origin, or else the service's own, before a path that stays the same
  // either way.
  auto at = [&](const char* own, const char* path) { return (origin ? *origin : std::string(own)) + path; };
  return {
      at("https://api.pexels.com", "/v1/search"),
      at("https://api.unsplash.com", "/"),
      at("https://pixabay.com", "/api/"),
  };
}

namespace {

std::optional<std::string_view> env_text(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so it leaves the built-in address in force.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string_view(value);
}

// Unlike origin_of this keeps the path. Trailing slashes go, so that a path beginning with "/" can
// be appended without doubling it.
std::optional<std::string> base_address(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto checked = check_web_url(*text);
  if (!checked) return std::nullopt;
  std::string base = *checked;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

}  // namespace

ThemeEndpoints theme_endpoints_for(std::optional<std::string_view> github_api,
                                   std::optional<std::string_view> releases_base) {
  ThemeEndpoints e;
  e.github_api = base_address(github_api).value_or("https://api.github.com");
  e.github_owner = WEXA_GITHUB_OWNER;
  e.releases_host = WEXA_THEME_RELEASES_HOST;
  // No default is filled in here: an empty optional tells the reader to use releases_host.
  e.releases_base = base_address(releases_base);
  return e;
}

const ThemeEndpoints& theme_endpoints() {
  static const ThemeEndpoints endpoints =
      theme_endpoints_for(env_text("WEXA_GITHUB_API_URL"), env_text("WEXA_THEME_RELEASES_URL"));
  return endpoints;
}

UpdateEndpoints update_endpoints_for(std::optional<std::string_view> manifest) {
  // The built-in address goes in first and is replaced only by an override that passes the check.
  UpdateEndpoints e{WEXA_UPDATE_MANIFEST_URL};
  if (manifest)
    if (auto checked = check_web_url(*manifest)) e.manifest = *checked;
  return e;
}

const UpdateEndpoints& update_endpoints() {
  static const UpdateEndpoints endpoints = update_endpoints_for(env_text("WEXA_UPDATE_URL"));
  return endpoints;
}

std::string wexa_user_agent() { return std::string("Wexa/") + WEXA_VERSION; }

const StockEndpoints& stock_endpoints() {
  static const StockEndpoints endpoints = [] {
    const char* base = std::getenv("WEXA_STOCK_BASE_URL");
    return stock_endpoints_for(base != nullptr && *base != '\0' ? std::optional<std::string_view>(base) : std::nullopt);
  }();
  return endpoints;
}

}  // namespace wexa
