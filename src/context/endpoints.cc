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
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, checked->c_str(), 0) != CURLUE_OK) return std::nullopt;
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
  auto at = [&](const char* own, const char* path) { return (origin ? *origin : std::string(own)) + path; };
  return {
      at("https://api.pexels.com", "/v1/search"),
      at("https://api.unsplash.com", "/"),
      at("https://pixabay.com", "/api/"),
  };
}

const StockEndpoints& stock_endpoints() {
  static const StockEndpoints endpoints = [] {
    const char* base = std::getenv("WEXA_STOCK_BASE_URL");
    return stock_endpoints_for(base != nullptr && *base != '\0' ? std::optional<std::string_view>(base) : std::nullopt);
  }();
  return endpoints;
}

}  // namespace wexa
