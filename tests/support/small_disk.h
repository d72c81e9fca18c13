#pragma once
// A real small file system for a test: a tmpfs of a few hundred kilobytes mounted on a temporary
// folder, which a test can fill to the last byte or turn read-only, so writes fail as they do
// on a full disk or a read-only mount. Mounting needs root (CI runs as root); elsewhere
// `mounted()` is false and the test skips.
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace wexa::testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes = 512 * 1024);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(std::string_view rel) const { return dir_ / rel; }
  std::filesystem::path write(std::string_view rel, std::string_view text) const { return dir_.write(rel, text); }
  std::filesystem::path mkdir(std::string_view rel) const { return dir_.mkdir(rel); }

  /// Takes every free byte with a filler file: the next write of any bytes fails with ENOSPC,
  /// while empty files and folders can still be made, as on a full disk.
  void fill();
  /// Takes every free entry (inode) too: making a folder fails with ENOSPC, as it does on a full
  /// disk that keeps folders in blocks. tmpfs keeps them in memory.
  void take_entries();
  /// Mounts it again read-only: every write fails with EROFS.
  void make_read_only();

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace wexa::testing
