/*
 * Turns a path into its real location once, accepts it when that is a regular file under the root,
 * and remembers the answer, refusals included. Both readers go through this check before opening
 * anything and count each open; limited reads are also cached, while whole reads are done anew on
 * each call.
 */
#include "project/resolve/site_files.h"

#include <sys/stat.h>

#include <atomic>

#include "shell/file_read.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"

namespace wexa {
namespace {

std::atomic<std::uint64_t> g_opened{0};

}  // namespace

std::uint64_t site_files_opened() { return g_opened.load(); }

std::optional<std::filesystem::path> SiteFiles::confined(const std::filesystem::path& path) {
  auto [it, fresh] = real_.try_emplace(path);
  if (fresh) {
    auto real = canonical_path(path);
    struct stat st;
    if (real && is_same_or_under(*real, root_) && ::stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode))
      it->second = std::move(*real);
  }
  return it->second;
}

bool SiteFiles::is_file(const std::filesystem::path& path) { return confined(path).has_value(); }

const std::string* SiteFiles::read_limited(const std::filesystem::path& path, std::size_t cap) {
  // The cap is part of the key, so a text cut at one cap is not returned for another.
  auto [it, fresh] = texts_.try_emplace({path, cap});
  if (fresh) {
    if (auto real = confined(path)) {
      ++g_opened;
      it->second = read_text_limited(*real, cap);
    }
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<std::string> SiteFiles::read_whole(const std::filesystem::path& path, std::size_t below) {
  auto real = confined(path);
  // Zero is refused here because below - 1 would wrap around to the largest size.
  if (!real || below == 0) return std::nullopt;
  ++g_opened;
  auto bytes = read_regular_file(*real, below - 1);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace wexa
