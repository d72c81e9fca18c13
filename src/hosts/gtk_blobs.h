#pragma once
// Raw byte answers for the desktop page: each is fetched once from wexa://app/ipc/blob/<n>,
// far faster than any text form through the script bridge.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

class BlobStore {
 public:
  /// Keeps `bytes` and answers the one URL that hands them out.
  std::string put(std::vector<std::uint8_t> bytes);
  /// The bytes of the blob path ("/ipc/blob/<n>"), removed on the way; none when unknown or taken.
  std::optional<std::vector<std::uint8_t>> take(std::string_view path);
  static bool is_blob_path(std::string_view path) { return path.starts_with(kPrefix); }

 private:
  static constexpr std::string_view kPrefix = "/ipc/blob/";
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::vector<std::uint8_t>> blobs_;
};

}  // namespace wexa
