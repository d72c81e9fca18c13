#include "shell/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace wexa {

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t cap) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; regular files ignore it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buf[65536];
  while (true) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    // A file that grew past the cap since it was listed is refused rather than read on.
    if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > cap) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace wexa
