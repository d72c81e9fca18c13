#pragma once
// The names in an open folder, for the operations that work on a folder's entries by its
// descriptor (copies, repairs, removals), so none of them goes back to a path.
#include <expected>
#include <string>
#include <vector>

#include "shell/io_error.h"

namespace wexa {

/// The names of the entries of the open folder `folder_fd` but "." and "..", in listing order;
/// the error of the open or the listing.
std::expected<std::vector<std::string>, IoError> names_in(int folder_fd);

}  // namespace wexa
