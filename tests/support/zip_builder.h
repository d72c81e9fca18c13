#pragma once
// Zip archives built in memory with libzip, for tests of archive readers.
#include <string>
#include <vector>

namespace wexa::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  bool folder = false;
  /// Unix mode (type and permission bits) stored in the entry; 0 leaves libzip's default.
  unsigned mode = 0;
};

/// The archive's bytes; entries deflated unless `store`. Names are stored as given, so
/// backslashes and ".." stay.
std::string make_zip(const std::vector<ZipEntry>& entries, bool store = false);

}  // namespace wexa::testing
