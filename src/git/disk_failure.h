#pragma once
// Git's own words for a disk that refused a write, read back into the sentence a user sees for
// any failed write.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wexa {

/// The describe_io_error sentence when git's error text says the disk is full or the
/// repository is on a read-only file system or not writable (named by `root`); nothing for any
/// other failure, which keeps git's own text.
std::optional<std::string> git_disk_failure(std::string_view git_error, const std::filesystem::path& root);

}  // namespace wexa
