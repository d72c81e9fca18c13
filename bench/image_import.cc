// Figures for bringing a photo in: a 4000×3000 JPEG (about 4 MB) imported, and imported then
// shrunk to 2400 px at quality 85, beside a plain copy of the same file.
// Aims: the import alone <= 2x the plain copy; import plus shrink <= 300 ms and <= 200 MB peak RSS.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <vips/vips.h>

#include "media/import.h"
#include "media/shrink.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 15;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Made in a child process, so its memory does not count in this one's peak.
bool make_photo(const std::filesystem::path& file) {
  pid_t pid = fork();
  if (pid == 0) {
    if (VIPS_INIT("bench") != 0) _exit(1);
    VipsImage *xyz, *noise, *x, *y, *xs, *ys, *sum, *rgb, *out;
    vips_xyz(&xyz, 4000, 3000, nullptr);
    vips_gaussnoise(&noise, 4000, 3000, "sigma", 10.0, "mean", 0.0, nullptr);
    vips_extract_band(xyz, &x, 0, nullptr);
    vips_extract_band(xyz, &y, 1, nullptr);
    vips_linear1(x, &xs, 255.0 / 4000, 0.0, nullptr);
    vips_linear1(y, &ys, 255.0 / 3000, 0.0, nullptr);
    vips_add(xs, noise, &sum, nullptr);
    VipsImage* bands[3] = {sum, ys, xs};
    vips_bandjoin(bands, &rgb, 3, nullptr);
    vips_cast(rgb, &out, VIPS_FORMAT_UCHAR, nullptr);
    out->Type = VIPS_INTERPRETATION_sRGB;
    _exit(vips_jpegsave(out, file.c_str(), "Q", 90, nullptr) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  wexa::testing::TempDir disk, vault;
  const auto source = disk / "holiday.jpg";
  if (!make_photo(source)) return 1;
  wexa::set_open_project(vault.path(), std::nullopt);
  std::printf("%-34s %9.1f MB\n", "source JPEG, 4000x3000", std::filesystem::file_size(source) / 1e6);

  std::vector<double> copies, synced, imports, both;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    std::filesystem::copy_file(source, disk / "copy.jpg", std::filesystem::copy_options::overwrite_existing);
    copies.push_back(ms_since(start));
  }
  // The import flushes its file to disk before it answers, as every write of the core does.
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    std::filesystem::copy_file(source, disk / "copy.jpg", std::filesystem::copy_options::overwrite_existing);
    int fd = ::open((disk / "copy.jpg").c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    synced.push_back(ms_since(start));
  }
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    auto path = wexa::import_image(vault.path().string(), "", "", source.string());
    imports.push_back(ms_since(start));
    if (!path) return 1;
    std::filesystem::remove(path->get<std::string>());
  }
  const double import_rss = peak_rss_mb();
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    auto path = wexa::import_image(vault.path().string(), "", "", source.string());
    if (!path) return 1;
    auto shrunk = wexa::shrink_image(vault.path().string(), path->get<std::string>(), 2400, 85);
    both.push_back(ms_since(start));
    if (!shrunk || shrunk->is_null()) return 1;
    std::filesystem::remove(path->get<std::string>());
  }
  std::printf("%-34s %9.1f ms (median of %d)\n", "plain copy (cp)", median(copies), kRounds);
  std::printf("%-34s %9.1f ms\n", "plain copy and fsync", median(synced));
  std::printf("%-34s %9.1f ms   %.2fx cp, %.2fx cp+fsync   peak RSS %.0f MB\n", "import", median(imports),
              median(imports) / median(copies), median(imports) / median(synced), import_rss);
  std::printf("%-34s %9.1f ms   peak RSS %.0f MB\n", "import + shrink to 2400 px, q 85", median(both), peak_rss_mb());
  return 0;
}
