#pragma once
// Answers a request for the UI's own origin from the asset table.
#include <optional>
#include <string>
#include <string_view>

#include "context/asset_table.h"

namespace wexa {

struct ServedAsset {
  std::string key;           // the entry that answered ("/index.html" for a page fallback)
  std::string bytes;         // decompressed
  std::string content_type;
  std::string csp;           // the policy header; empty for anything but HTML
};

class AssetServer {
 public:
  /// `page_policy` goes out as the Content-Security-Policy header of every HTML answer.
  AssetServer(const AssetTable& table, std::string page_policy);

  /// The path as requested, without query ("", "/", "/assets/x.js", "/settings"). Tried as
  /// given, then with ".html", then with "/index.html", and last "index.html" itself, so every
  /// path that names no asset answers the page. None only when even the page is missing or an
  /// entry cannot be inflated.
  std::optional<ServedAsset> serve(std::string_view path) const;

  /// The entry with exactly this key, or none.
  const AssetEntry* find(std::string_view key) const;

  const AssetTable& table() const { return table_; }

 private:
  const AssetTable& table_;
  std::string policy_;
};

}  // namespace wexa
