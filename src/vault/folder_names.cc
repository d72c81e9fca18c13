#include "vault/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace wexa {

std::expected<std::vector<std::string>, IoError> names_in(int folder_fd) {
  // A descriptor of its own: the listing moves its position, the caller's stays as it was.
  int listing = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return std::unexpected(io_error_from(errno));
  DIR* d = ::fdopendir(listing);
  if (!d) {
    int e = errno;
    ::close(listing);
    return std::unexpected(io_error_from(e));
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

}  // namespace wexa
