// Figures for reading a theme release: 5,000 files, 120 MB unpacked, deflated, read with
// read_release_zip beside `unzip -tq` on the same archive.
// Aims: <= 1.5x `unzip -tq`; peak RSS <= the archive plus the unpacked size plus 64 MiB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"
#include "theme_update/release_archive.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 5000;
constexpr std::size_t kFileSize = 24000;  // 5,000 x 24,000 = 120 MB

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Text that deflates about as well as source code does; made in a child process so its
// memory does not count in this one's peak.
bool make_release(const std::filesystem::path& file) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<wexa::testing::ZipEntry> entries;
    unsigned seed = 7;
    for (int i = 0; i < kFiles; ++i) {
      std::string data;
      data.reserve(kFileSize);
      while (data.size() < kFileSize) {
        seed = seed * 1103515245u + 12345u;
        data += "const value" + std::to_string(seed % 997) + " = " + std::to_string(seed >> 8) + ";\n";
      }
      data.resize(kFileSize);
      entries.push_back({"theme-abc123/src/part" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".ts", data});
    }
    std::string zip = wexa::testing::make_zip(entries);
    std::ofstream(file, std::ios::binary).write(zip.data(), static_cast<std::streamsize>(zip.size()));
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  wexa::testing::TempDir dir;
  const auto file = dir / "release.zip";
  if (!make_release(file)) return 1;
  const std::string bytes = wexa::testing::read_file(file);
  std::printf("%-34s %9.1f MB\n", "archive", bytes.size() / 1e6);

  double unzip_s = -1;
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    auto start = Clock::now();
    std::string command = "unzip -tq '" + file.string() + "' >/dev/null";
    if (std::system(command.c_str()) == 0) unzip_s = seconds_since(start);
  }

  const double before_mb = peak_rss_mb();
  auto start = Clock::now();
  auto files = wexa::read_release_zip(bytes, std::vector<std::string>{"src/content"});
  const double read_s = seconds_since(start);
  if (!files) {
    std::printf("read_release_zip failed: %s\n", files.error().c_str());
    return 1;
  }
  std::size_t unpacked = 0;
  for (const auto& [path, data] : *files) unpacked += data.size();
  std::printf("%-34s %9zu files, %.1f MB unpacked\n", "read", files->size(), unpacked / 1e6);
  std::printf("%-34s %9.3f s\n", "read_release_zip", read_s);
  if (unzip_s >= 0) std::printf("%-34s %9.3f s  (ratio %.2f, aim <= 1.5)\n", "unzip -tq", unzip_s, read_s / unzip_s);
  else std::printf("%-34s %9s\n", "unzip -tq", "not installed");
  const double limit_mb = (bytes.size() + unpacked) / 1048576.0 + 64;
  std::printf("%-34s %9.1f MB  (before the read %.1f MB; aim <= %.1f MB)\n", "peak RSS", peak_rss_mb(), before_mb,
              limit_mb);
  return 0;
}
