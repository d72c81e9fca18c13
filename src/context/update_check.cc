/*
 * Asks the release server whether a newer version is out. The address is checked, the manifest
 * fetched with a time limit and a size cap, then parsed and its version compared with the running
 * one. Each step that fails ends the check with its own error text. The page-facing call turns the
 * outcome into an error, a JSON null when there is nothing newer, or an object describing the
 * offer.
 */
#include "context/update_check.h"

#include <chrono>

#include "context/endpoints.h"
#include "platform/http.h"
#include "shell/web_url.h"
#include "theme_update/release_lookup.h"

namespace wexa {

namespace {

constexpr std::chrono::milliseconds kUpdateTimeout{10000};

// A missing field and one that is not a string both read as empty. A manifest with "version": 2 is
// therefore refused for naming no version, while a missing date or note is accepted.
std::string text_field(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::expected<UpdateOffer, std::string> read_update_manifest(std::string_view text) {
  // With exceptions off, bad input yields a discarded value, which has to be tested before
  // anything else is read.
  json manifest = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) return std::unexpected("the release manifest is not valid JSON");
  if (!manifest.is_object()) return std::unexpected("the release manifest is not a JSON object");
  UpdateOffer offer{text_field(manifest, "version"), text_field(manifest, "date"), text_field(manifest, "notes")};
  if (offer.version.empty()) return std::unexpected("the release manifest names no version");
  return offer;
}

std::expected<std::optional<UpdateOffer>, std::string> check_for_update(const std::string& manifest_url,
                                                                        std::string_view current) {
  auto checked = check_web_url(manifest_url);
  if (!checked) return std::unexpected(checked.error());
  HttpRequest request;
  request.url = *checked;
  request.timeout = kUpdateTimeout;
  request.redirects = RedirectMode::Default;
  request.body_cap = kUpdateManifestCap;
  request.headers.push_back({"Accept", "application/json"});
  request.headers.push_back({"User-Agent", wexa_user_agent()});
  auto response = http_get(request);
  if (!response) return std::unexpected(response.error());
  if (response->head.status != 200)
    return std::unexpected("the release server answered " + http_status_text(response->head.status));
  // Tested before parsing, so an oversized answer gets this message and not one about invalid
  // JSON.
  if (response->over_cap) return std::unexpected("the release manifest is larger than 1 MiB");
  auto offer = read_update_manifest(response->body);
  if (!offer) return std::unexpected(offer.error());
  // An equal or older version is a success without an offer: a manifest naming 0.1.33 offers
  // nothing to a running 0.1.33.
  if (compare_versions(offer->version, current) <= 0) return std::optional<UpdateOffer>();
  return std::optional<UpdateOffer>(std::move(*offer));
}

Result updater_check() {
  auto found = check_for_update(update_endpoints().manifest, WEXA_VERSION);
  if (!found) return fail(found.error());
  // `found` has two layers: the outer one tells failure from success, the inner one whether there
  // is an offer. Both must be tested before the double dereference below.
  if (!found->has_value()) return ordered_json(nullptr);
  const UpdateOffer& offer = **found;
  ordered_json out;
  out["version"] = offer.version;
  out["date"] = offer.date;
  out["body"] = offer.body;
  return out;
}

}  // namespace wexa
