// Figures for the one file writer: a 20 KB note saved with new bytes and with equal bytes,
// beside a plain open/write/fsync/close and a plain read of the same bytes, and a note of the
// open project saved the way note saves go: its folder opened beneath the project's folder
// (openat2), the temp made and renamed relative to that descriptor.
// Aim: new bytes within 1.5x the plain write; equal bytes no dearer than one read; the save
// beneath the project within 10% of the path-based save.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "shell/atomic_write.h"
#include "tests/support/temp_dir.h"
#include "vault/beneath.h"
#include "vault/gate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 300;

void report(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double mean = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
  double p99 = us[static_cast<std::size_t>(static_cast<double>(us.size() - 1) * 0.99)];
  std::printf("%-34s mean %9.1f us   p99 %9.1f us\n", what, mean, p99);
}

std::vector<double> measure(const std::function<void(int)>& step) {
  std::vector<double> us;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    step(i);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return us;
}

void plain_write(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
    std::perror("plain write");
  if (fd >= 0) ::close(fd);
}

void plain_read(const std::string& path, std::string& into) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  into.resize(20 * 1024);
  if (fd < 0 || ::read(fd, into.data(), into.size()) < 0) std::perror("plain read");
  if (fd >= 0) ::close(fd);
}

}  // namespace

int main() {
  wexa::testing::TempDir dir;
  const std::string a(20 * 1024, 'a');
  std::string b = a;
  b.back() = 'b';  // equal up to the last byte: the dearest comparison
  auto note = dir / "note.md";
  auto plain = (dir / "plain.md").string();

  std::printf("20 KB note, %d rounds each, in %s\n", kRounds, dir.path().c_str());
  report("write_file_atomic, new bytes", measure([&](int i) { (void)wexa::write_file_atomic(note, i % 2 ? a : b); }));
  report("write_file_atomic, equal bytes", measure([&](int) { (void)wexa::write_file_atomic(note, a); }));
  wexa::set_open_project(dir.path(), std::nullopt);
  report("write_beneath, new bytes", measure([&](int i) { (void)wexa::write_beneath(note, i % 2 ? a : b); }));
  report("write_beneath, equal bytes", measure([&](int) { (void)wexa::write_beneath(note, a); }));
  report("plain open/write/fsync/close", measure([&](int i) { plain_write(plain, i % 2 ? a : b); }));
  std::string sink;
  report("plain read of the note", measure([&](int) { plain_read(plain, sink); }));
  return 0;
}
