#pragma once
// How the project analysis reads the site's files: only regular files whose real path lies in
// the project, so a link to a file elsewhere reads as no file at all; each file read at most
// once per analysis. Nothing is kept from one command to the next.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/source/path_aliases.h"

namespace wexa {

/// Cap of pages, imported modules and data files, in bytes.
inline constexpr std::size_t kSourceReadCap = 512000;
/// Cap of a configuration file read whole; a larger one counts as unreadable.
inline constexpr std::size_t kWholeReadCap = 8u << 20;

class SiteFiles {
 public:
  /// `root` must be canonical.
  explicit SiteFiles(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  /// A regular file (links followed) whose real path is the root or lies under it.
  bool is_file(const std::filesystem::path& path);

  /// At most `cap` bytes as UTF-8 text with invalid sequences replaced and one leading
  /// byte-order mark dropped; null when the file is absent as is_file sees it or cannot be read.
  /// The text stays valid until this object goes.
  const std::string* read_limited(const std::filesystem::path& path, std::size_t cap = kSourceReadCap);

  /// The whole file, byte for byte, when it holds fewer than `below` bytes and is valid UTF-8;
  /// nothing otherwise.
  std::optional<std::string> read_whole(const std::filesystem::path& path, std::size_t below = kWholeReadCap + 1);

 private:
  std::optional<std::filesystem::path> confined(const std::filesystem::path& path);

  std::filesystem::path root_;
  std::map<std::filesystem::path, std::optional<std::filesystem::path>> real_;
  std::map<std::pair<std::filesystem::path, std::size_t>, std::optional<std::string>> texts_;
};

/// How many site files SiteFiles has opened in this process; tests read it to see that a
/// refused call opens none.
std::uint64_t site_files_opened();

/// The project root and its import shortcuts, with the reader every lookup goes through.
struct ResolutionContext {
  std::filesystem::path root;
  std::vector<PathAlias> aliases;
  SiteFiles& files;
};

}  // namespace wexa
