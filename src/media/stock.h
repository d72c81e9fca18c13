#pragma once
// Photo searches at Pexels, Unsplash (directly or through the user's proxy) and Pixabay, with the
// user's own keys, answered as one list of StockImage records.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "context/endpoints.h"
#include "shell/result.h"

namespace wexa {

struct StockQuery {
  std::string provider;     // "pexels", "unsplash" or "pixabay", compared exactly
  std::string query;
  std::uint32_t page = 0;   // 0 is sent as 1
  std::string orientation;  // "landscape", "portrait", "square"; anything else: no preference
  std::string api_key;
  std::string proxy;        // Unsplash only
};

/// A JSON array of {id, thumbUrl, fullUrl, pageUrl, author, authorUrl, description, width,
/// height}; [] for a blank query without asking anyone. No error text carries the request's
/// address (Pixabay's holds the key).
Result search_stock_images(const StockQuery& query, const StockEndpoints& endpoints,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20));

/// Byte-wise percent-encoding: ASCII letters, digits and "-._~" stay; "red fox" → "red%20fox".
std::string url_encode(std::string_view text);

}  // namespace wexa
