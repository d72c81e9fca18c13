/*
 * Maps a request path to a table entry by trying a fixed series of keys, inflates the first one
 * found and attaches the policy if it is HTML. The table is held by reference and must outlive the
 * server, while answers own their bytes.
 */
#include "context/asset_server.h"

#include <algorithm>

#include "context/asset_pack.h"

namespace wexa {

AssetServer::AssetServer(const AssetTable& table, std::string page_policy)
    : table_(table), policy_(std::move(page_policy)) {}

const AssetEntry* AssetServer::find(std::string_view key) const {
  // The binary search relies on the entries being sorted bytewise by key.
  auto it = std::lower_bound(table_.entries.begin(), table_.entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == table_.entries.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<ServedAsset> AssetServer::serve(std::string_view path) const {
  while (path.starts_with('/')) path.remove_prefix(1);
  std::string rel = path.empty() ? std::string("index.html") : std::string(path);
  std::string bare = rel;
  while (bare.ends_with('/')) bare.pop_back();
  // "/docs/" gives "/docs/", "/docs.html", "/docs/index.html" and "/index.html", in that order.
  const std::string candidates[] = {"/" + rel, "/" + bare + ".html", "/" + bare + "/index.html", "/index.html"};
  for (const auto& key : candidates) {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) continue;
    auto bytes = inflate_bytes(entry->compressed, entry->size);
    // A damaged entry ends the search, so the page is not sent in its place.
    if (!bytes) return std::nullopt;
    ServedAsset out{key, std::move(*bytes), std::string(entry->content_type), {}};
    if (out.content_type.starts_with("text/html")) out.csp = policy_;
    return out;
  }
  return std::nullopt;
}

}  // namespace wexa
