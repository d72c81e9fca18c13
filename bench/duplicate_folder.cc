// Figures for duplicate_folder: a folder of 1,000 files (50 MB in all, in 20 subfolders)
// copied beside itself, next to `cp -r` of the same folder. Aim: within 2x `cp -r`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/move_copy.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 7;
constexpr int kFiles = 1000;
// The integer division gives 50,000 bytes a file. A change of kFiles keeps the total near 50 MB,
// but the result lines in main spell out their counts as fixed text.
constexpr std::size_t kFileBytes = 50 * 1000 * 1000 / kFiles;

// Times `copy` alone: the clock is read before `clean` runs, so removing a tree of 1,000 files
// costs the figure nothing. With seven rounds the sorted middle is ms[3].
double median_ms(const std::function<void()>& copy, const std::function<void()>& clean) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    copy();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    clean();
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main() {
  wexa::testing::TempDir vault;
  std::string bytes(kFileBytes, 'x');
  for (int i = 0; i < kFiles; ++i) {
    bytes[0] = static_cast<char>('a' + i % 26);
    // Spreads the files evenly, 50 to a subfolder: i = 21 lands in set-1 as img-21.jpg.
    vault.write("photos/set-" + std::to_string(i % 20) + "/img-" + std::to_string(i) + ".jpg", bytes);
  }
  wexa::set_open_project(vault.path(), std::nullopt);
  const fs::path source = vault / "photos";
  // duplicate_folder is never handed this path. The clean step relies on the copy getting this
  // name; under another name the copies would pile up from round to round.
  const fs::path copy = vault / "photos 1";
  const fs::path by_cp = vault / "by-cp";
  auto cp = wexa::find_program("cp");
  if (!cp) {
    std::puts("cp not found");
    return 1;
  }

  // The inner lambda holds its own copy of the path, since `p` is a reference that ends with the
  // outer call. The error_code overload keeps a failed removal from throwing in mid-run.
  auto remove = [](const fs::path& p) {
    return [p] {
      std::error_code ec;
      fs::remove_all(p, ec);
    };
  };
  double ours = median_ms(
      [&] {
        auto r = wexa::duplicate_folder(vault.path().string(), source.string());
        if (!r) std::printf("duplicate_folder failed: %s\n", r.error().c_str());
      },
      remove(copy));
  double theirs = median_ms(
      [&] {
        // The target must not exist when cp starts: given an existing folder, `cp -r` would put
        // the copy inside it instead of making it the copy.
        wexa::ProcessSpec spec{.program = *cp, .args = {"-r", "--", source.string(), by_cp.string()}};
        auto r = wexa::run_process(spec);
        if (!r || r->exit_code != 0) std::puts("cp -r failed");
      },
      remove(by_cp));
  std::printf("duplicate_folder, 1,000 files, 50 MB   median %8.1f ms\n", ours);
  std::printf("cp -r of the same folder               median %8.1f ms\n", theirs);
  std::printf("ratio (aim: at most 2.0)                      %8.2f\n", ours / theirs);
  return 0;
}
