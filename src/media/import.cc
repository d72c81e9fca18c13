#include "media/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "media/new_image.h"
#include "media/white_space.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/io_error.h"
#include "vault/beneath.h"
#include "vault/data_files.h"
#include "vault/gate.h"

namespace wexa {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// At most `limit` bytes, so a file that grows after its size was checked cannot make us hold
// more. Read straight into the answer in as few calls as the size seen allows.
std::expected<std::string, int> read_at_most(int fd, std::size_t limit, std::size_t size_seen) {
  std::string bytes(std::min(limit, size_seen + 1), '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() >= limit) break;
      bytes.resize(std::min(limit, bytes.size() * 2 + 4096));
    }
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

Result import_image(std::string_view vault, std::string_view rel_dir, std::string_view name_hint,
                    std::string_view source_abs) {
  // The type is judged from the name alone, before the disk is touched.
  const std::string ext = file_extension(source_abs);
  if (!is_image_extension(ext)) return fail("file type not allowed: ." + ext);

  // Opened without blocking, so a FIFO put in its place cannot hold the call; the checks below
  // are made on what was opened, not on the name.
  Fd fd(::open(std::string(source_abs).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return fail(system_error_text(errno));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return fail(system_error_text(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a file");
  if (static_cast<std::uint64_t>(st.st_size) > kImageCap)
    return fail(fmt::format("image too large ({} bytes, cap is 20 MB)", st.st_size));
  auto bytes = read_at_most(fd.get(), kImageCap + 1, static_cast<std::size_t>(st.st_size));
  if (!bytes) return fail(system_error_text(bytes.error()));
  if (bytes->size() > kImageCap) return fail("image exceeds the 20 MB cap");

  std::string base(name_hint);
  if (trim_white_space(base).empty()) {
    base = std::filesystem::path(std::string(source_abs)).stem().string();
    if (base.empty()) base = "image";
  }
  return write_binary_file(vault, rel_dir, base + "." + ext, *bytes);
}

Result overwrite_image(std::string_view vault, std::string_view path, std::string_view bytes) {
  auto target = confine_to_vault(std::string(vault), std::string(path));
  if (!target) return fail(target.error());
  std::error_code ec;
  if (std::filesystem::is_directory(*target, ec) || !is_image_extension(file_extension(target->string())))
    return fail("not an image in the vault");
  auto written = write_beneath(*target, bytes);
  if (!written) return fail(leads_out(written.error()) ? "path escapes vault" : describe_io_error(written.error(), *target));
  return nullptr;
}

}  // namespace wexa
