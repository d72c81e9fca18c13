/*
 * Holds byte answers under rising numbers until take() hands each out and erases it; one mutex
 * covers both the counter and the map.
 */
#include "hosts/gtk_blobs.h"

#include <charconv>

namespace wexa {

std::string BlobStore::put(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  std::uint64_t n = next_++;
  blobs_.emplace(n, std::move(bytes));
  return "wexa://app" + std::string(kPrefix) + std::to_string(n);
}

std::optional<std::vector<std::uint8_t>> BlobStore::take(std::string_view path) {
  if (!is_blob_path(path)) return std::nullopt;
  path.remove_prefix(kPrefix.size());
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(path.data(), path.data() + path.size(), n);
  // The whole remainder must be a number: "/ipc/blob/7x" stops at the x, and "/ipc/blob/" has no
  // digits.
  if (ec != std::errc() || end != path.data() + path.size()) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = blobs_.find(n);
  if (it == blobs_.end()) return std::nullopt;
  auto bytes = std::move(it->second);
  blobs_.erase(it);
  return bytes;
}

}  // namespace wexa
