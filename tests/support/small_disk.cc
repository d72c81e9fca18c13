/*
 * Mounts a size-capped tmpfs on a temporary folder, uses up its bytes or inodes on request, and
 * detaches it before the folder member is removed. Filling works on whatever lies under the
 * folder, so callers check mounted() first.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace wexa::testing {

SmallDisk::SmallDisk(std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=256,mode=0755";
  mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // Detached, so a descriptor a failed test left open cannot keep the mount behind it.
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
  std::vector<char> block(64 * 1024, 'x');
  int fd = ::open((dir_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    for (std::size_t size = block.size(); size > 0;) {
      // Halving goes from 65536 down to 1 and then 0, so the loop ends only once a single byte is
      // refused.
      if (::write(fd, block.data(), size) < 0) size /= 2;
    }
    ::close(fd);
  }
}

void SmallDisk::take_entries() {
  for (int i = 0;; ++i) {
    int f = ::open((dir_ / (".entry-" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (f < 0) break;
    ::close(f);
  }
}

void SmallDisk::make_read_only() {
  // A remount sets the flags anew, so nosuid and nodev are repeated.
  if (mounted_) ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
}

}  // namespace wexa::testing
