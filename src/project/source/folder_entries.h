#pragma once
// One folder listing for the read-only walks of the site's sources: each entry's name with its
// status, links followed. Entries whose status cannot be had still come, marked as such.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace wexa {

struct FolderEntry {
  std::string_view name;
  /// The entry's status with links followed; null when it could not be had (a dangling link).
  const struct stat* status;
  bool is_folder() const { return status && S_ISDIR(status->st_mode); }
};

/// Calls `visit` for each entry except "." and "..", in the order the system lists them. Answers
/// false, having visited nothing, when the folder cannot be opened. `visit` answers false to stop.
bool for_each_folder_entry(const std::filesystem::path& folder,
                           const std::function<bool(const FolderEntry&)>& visit);

}  // namespace wexa
