/*
 * Exercises the stock addresses through the function that takes the override as an argument, so
 * the environment plays no part.
 */
#include "context/endpoints.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

TEST(StockEndpoints, BaseReplacesSchemeHostAndPortOnly) {
  auto own = stock_endpoints_for(std::nullopt);
  EXPECT_EQ(own.pexels_search, "https://api.pexels.com/v1/search");
  EXPECT_EQ(own.unsplash_base, "https://api.unsplash.com/");
  EXPECT_EQ(own.pixabay_search, "https://pixabay.com/api/");

  // The override's path and query must vanish while each service's own path stays.
  auto local = stock_endpoints_for("http://127.0.0.1:8123/ignored/path?q=1");
  EXPECT_EQ(local.pexels_search, "http://127.0.0.1:8123/v1/search");
  EXPECT_EQ(local.unsplash_base, "http://127.0.0.1:8123/");
  EXPECT_EQ(local.pixabay_search, "http://127.0.0.1:8123/api/");

  // An ftp address is not accepted as an override, so the built-in one remains.
  EXPECT_EQ(stock_endpoints_for("ftp://example.com").pexels_search, own.pexels_search);
}

}  // namespace
}  // namespace wexa
