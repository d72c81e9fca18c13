/*
 * Turns a photo query into one GET request and the service's reply into records of one shape. The
 * search trims the query and key, a planning step picks the service and prepares its address,
 * headers and list name, and a reader for that service maps each item. The readers share lenient
 * JSON helpers: a missing or mistyped field becomes empty text or 0, and an item without a
 * full-size address is left out. Nothing is kept between calls.
 */
#include "media/stock.h"

#include <limits>
#include <optional>

#include "media/white_space.h"
#include "platform/http.h"
#include "shell/web_url.h"

namespace wexa {
namespace {

// Text rather than a number because it is joined straight into the query string.
constexpr const char* kPageSize = "24";

enum class Service { Pexels, Unsplash, Pixabay };

// Translates the dialog's word into the service's own. Pixabay has no case for "square", so it
// falls through to nullopt like an unknown word, and the request then carries no orientation.
std::optional<std::string> stock_orientation(Service service, std::string_view orientation) {
  if (orientation == "landscape") return service == Service::Pixabay ? "horizontal" : "landscape";
  if (orientation == "portrait") return service == Service::Pixabay ? "vertical" : "portrait";
  if (orientation == "square") {
    if (service == Service::Pexels) return "square";
    if (service == Service::Unsplash) return "squarish";
  }
  return std::nullopt;
}

// Follows the keys one object at a time, so {"user", "links", "html"} reads user.links.html. A
// missing key, a step that is not an object or a final value that is not a string, null included,
// gives "".
std::string json_text_at(const json& value, std::initializer_list<const char*> path) {
  const json* at = &value;
  for (const char* key : path) {
    if (!at->is_object()) return "";
    auto it = at->find(key);
    if (it == at->end()) return "";
    at = &*it;
  }
  return at->is_string() ? at->get<std::string>() : "";
}

// Ids arrive as numbers or strings and leave as text: 12 becomes "12". On an item that is not an
// object, `find` returns `end()`, so the result is "".
std::string json_id_text(const json& item) {
  auto it = item.find("id");
  if (it == item.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return "";
}

std::uint32_t json_whole_number(const json& item, const char* key) {
  auto it = item.find(key);
  // Negative and fractional numbers are not stored as unsigned, so -3 and 12.5 both give 0.
  if (it == item.end() || !it->is_number_unsigned()) return 0;
  auto n = it->get<std::uint64_t>();
  // A value beyond 32 bits becomes 0 instead of wrapping; 4294967297 would otherwise turn into 1.
  return n > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(n);
}

// The fields in the order the dialog's records list them.
ordered_json stock_image(std::string id, std::string thumb, std::string full, std::string page, std::string author,
                 std::string author_url, std::string description, std::uint32_t width, std::uint32_t height) {
  return {{"id", id},         {"thumbUrl", thumb},           {"fullUrl", full},
          {"pageUrl", page},  {"author", author},            {"authorUrl", author_url},
          {"description", description}, {"width", width},     {"height", height}};
}

ordered_json read_pexels_photo(const json& p) {
  return stock_image(json_id_text(p), json_text_at(p, {"src", "medium"}), json_text_at(p, {"src", "large"}),
                     json_text_at(p, {"url"}), json_text_at(p, {"photographer"}),
                     json_text_at(p, {"photographer_url"}), json_text_at(p, {"alt"}), json_whole_number(p, "width"),
                     json_whole_number(p, "height"));
}

ordered_json read_unsplash_photo(const json& p) {
  std::string description = json_text_at(p, {"alt_description"});
  // Covers an alt_description that is missing, null or empty, since all three read as "".
  if (description.empty()) description = json_text_at(p, {"description"});
  return stock_image(json_id_text(p), json_text_at(p, {"urls", "small"}), json_text_at(p, {"urls", "regular"}),
                     json_text_at(p, {"links", "html"}), json_text_at(p, {"user", "name"}),
                     json_text_at(p, {"user", "links", "html"}), description, json_whole_number(p, "width"),
                     json_whole_number(p, "height"));
}

// The web-format address is the thumbnail and also stands in for a missing large image, so such a
// hit is kept. The tags serve as the description, and the author's address stays empty.
ordered_json read_pixabay_hit(const json& h) {
  std::string full = json_text_at(h, {"largeImageURL"});
  if (full.empty()) full = json_text_at(h, {"webformatURL"});
  return stock_image(json_id_text(h), json_text_at(h, {"webformatURL"}), full, json_text_at(h, {"pageURL"}),
                     json_text_at(h, {"user"}), "", json_text_at(h, {"tags"}), json_whole_number(h, "imageWidth"),
                     json_whole_number(h, "imageHeight"));
}

// What differs between the services once the provider is known. `url` may contain the key, as it
// does for Pixabay, so it must stay out of error texts.
struct Planned {
  Service service;
  const char* name;  // as the failure sentence names the service
  // The reply's key under which the array of photos stands.
  const char* items;
  std::string url;
  std::vector<HttpHeader> headers;
};

// Checks what the chosen service needs and builds its request without sending anything. `query`
// and `key` must already be trimmed, because a key of spaces would pass the empty tests here.
std::expected<Planned, std::string> plan(const StockQuery& q, const std::string& query, const std::string& key,
                                         const StockEndpoints& endpoints) {
  const std::string page = std::to_string(q.page == 0 ? 1 : q.page);
  const std::string common = "query=" + url_encode(query) + "&page=" + page + "&per_page=" + kPageSize;
  Planned p;
  if (q.provider == "pexels") {
    if (key.empty()) return std::unexpected(std::string("Pexels needs an API key. Add one in Settings."));
    p = {Service::Pexels, "Pexels", "photos", endpoints.pexels_search + "?" + common, {{"Authorization", key}}};
  } else if (q.provider == "unsplash") {
    std::string proxy(trim_white_space(q.proxy));
    std::string base;
    // The proxy is looked at before the key, so an Unsplash search through a proxy works without
    // one. A proxy that is not a valid web address is an error; the search does not fall back to
    // the direct address.
    if (!proxy.empty()) {
      auto checked = check_web_url(proxy);
      if (!checked) return std::unexpected(std::string("The Unsplash proxy in Settings is not an http(s) URL."));
      base = *checked;
      // Keeps the last path segment apart from what follows: "/proxy/path" leads to
      // "/proxy/path/search/photos". The base from `endpoints` gets no such treatment and has to
      // end with a slash itself.
      if (!base.ends_with('/')) base += '/';
    } else if (key.empty()) {
      return std::unexpected(
          std::string("Unsplash needs an access key. Add one in Settings, or use Pexels or Pixabay with their own keys."));
    } else {
      base = endpoints.unsplash_base;
    }
    p = {Service::Unsplash, "Unsplash", "results", base + "search/photos?" + common, {}};
    // Sent whenever a key is set, with or without a proxy.
    if (!key.empty()) p.headers.push_back({"Authorization", "Client-ID " + key});
  } else if (q.provider == "pixabay") {
    if (key.empty()) return std::unexpected(std::string("Pixabay needs an API key. Add one in Settings."));
    p = {Service::Pixabay, "Pixabay", "hits",
         endpoints.pixabay_search + "?key=" + url_encode(key) + "&q=" + url_encode(query) + "&page=" + page +
             "&per_page=" + kPageSize + "&image_type=photo",
         {}};
  } else {
    return std::unexpected("unknown image provider: " + q.provider);
  }
  // Each address built above already has a query string, so the parameter can be joined with "&".
  if (auto o = stock_orientation(p.service, q.orientation)) p.url += "&orientation=" + *o;
  return p;
}

}  // namespace

std::string url_encode(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Plain char may be signed; without the cast a byte above 127 could give a negative index into
    // kHex.
    auto u = static_cast<unsigned char>(c);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // The high four bits come first, then the low four: byte 0xC3 gives 12 and 3, so "%C3".
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

Result search_stock_images(const StockQuery& q, const StockEndpoints& endpoints, std::chrono::milliseconds timeout) {
  const std::string query(trim_white_space(q.query));
  // Comes before planning, so a blank query gives [] even with an unknown provider or no key.
  if (query.empty()) return json::array();
  const std::string key(trim_white_space(q.api_key));
  auto planned = plan(q, query, key, endpoints);
  if (!planned) return fail(planned.error());

  HttpRequest request;
  request.url = planned->url;
  request.headers = planned->headers;
  request.timeout = timeout;
  auto response = http_get(request);
  if (!response) return fail(response.error());
  const int status = response->head.status;
  // The message is made of the service's name and the status alone; neither the address nor the
  // reply's body goes into it.
  if (status < 200 || status > 299)
    return fail(std::string(planned->name) + " search failed: HTTP " + http_status_text(status));
  // Tested before parsing, so an oversized reply is reported as such and not as broken JSON.
  if (response->over_cap) return fail("reply too large");
  // The false turns exceptions off; invalid JSON comes back as a discarded value instead.
  json reply = json::parse(response->body, nullptr, false);
  if (reply.is_discarded()) return fail("error decoding response body");

  ordered_json images = ordered_json::array();
  // Valid JSON without the expected list counts as a search with no results, not as a failure.
  if (!reply.is_object()) return images;
  auto list = reply.find(planned->items);
  if (list == reply.end() || !list->is_array()) return images;
  for (const auto& item : *list) {
    ordered_json image = planned->service == Service::Pexels     ? read_pexels_photo(item)
                 : planned->service == Service::Unsplash ? read_unsplash_photo(item)
                                                         : read_pixabay_hit(item);
    // An item that is not an object also ends here, since all its fields were read as empty.
    if (!image["fullUrl"].get<std::string>().empty()) images.push_back(std::move(image));
  }
  return images;
}

}  // namespace wexa
