#pragma once
// A real temporary folder for a test, removed afterwards. Its path is canonical, so answers
// that resolve links compare equal to it.
#include <filesystem>
#include <string>
#include <string_view>

namespace wexa::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

  /// Writes `text` to `rel`, making folders on the way; answers the full path.
  std::filesystem::path write(std::string_view rel, std::string_view text) const;
  /// Makes the folder `rel` and its parents; answers the full path.
  std::filesystem::path mkdir(std::string_view rel) const;

 private:
  std::filesystem::path path_;
};

/// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& p);

}  // namespace wexa::testing
