#pragma once
// The site's own Astro and React components, for the MDX component builder: found by walking
// the components folder, read through a process-wide cache keyed by path and modification time.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/source/component_file.h"

namespace wexa {

/// The parsed records of component files by full path, with the modification time each was
/// parsed at. One for the process; never pruned. Its lock is held for one lookup or one insert,
/// never while a file is read.
class ComponentCache {
 public:
  static ComponentCache& instance();
  /// The stored record when its time equals `modified_ms`.
  std::optional<ComponentInfo> lookup(const std::filesystem::path& path, std::uint64_t modified_ms);
  void store(const std::filesystem::path& path, std::uint64_t modified_ms, const ComponentInfo& info);

 private:
  struct Entry {
    std::uint64_t modified_ms;
    ComponentInfo info;
  };
  std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;
};

/// The components below `<project root>/<components dir>` (`src/components` when the folder
/// text is absent or blank), sorted by lower-cased name. Fails with the gate's sentence for the
/// project root or "invalid components directory"; a missing folder gives no components.
std::expected<std::vector<ComponentInfo>, std::string> scan_components(
    std::string_view project_root, const std::optional<std::string>& components_dir);

}  // namespace wexa
