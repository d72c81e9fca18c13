#pragma once
// What happens to a path the user picks in a file or folder dialog, on every host.
#include <string>

namespace wexa {

/// A picked folder becomes a grant, as the desktop dialog's scope does; files grant nothing.
void allow_picked_path(const std::string& path);

}  // namespace wexa
