#include "platform/free_memory.h"

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace wexa {
namespace {

std::size_t resident_anon_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("RssAnon:")) return std::stoul(line.substr(8)) * 1024;
  return 0;
}

// What a command leaves behind: blocks allocated on a worker thread and freed, but for every
// sixteenth, which a later command might still hold, so the freed ones cannot merge into the
// top of that thread's arena and be returned on their own.
std::vector<char*> allocate_and_mostly_free_on_a_thread(std::size_t blocks) {
  std::vector<char*> kept;
  std::thread([&] {
    std::vector<char*> held;
    for (std::size_t i = 0; i < blocks; ++i) {
      held.push_back(new char[4000]);
      for (std::size_t b = 0; b < 4000; b += 512) held.back()[b] = static_cast<char>(i);
    }
    for (std::size_t i = 0; i < blocks; ++i) {
      if (i % 16 == 15) kept.push_back(held[i]);
      else delete[] held[i];
    }
  }).join();
  return kept;
}

TEST(ReleaseFreeMemory, GivesBackWhatCommandsFreedAndLeavesSmallSlackAlone) {
  auto kept = allocate_and_mostly_free_on_a_thread(16'000);  // about 64 MB, 60 MB of it freed
  ASSERT_GT(kept_free_bytes(), std::size_t{48} << 20);
  const std::size_t before = resident_anon_bytes();
  EXPECT_FALSE(release_free_memory(std::size_t{1} << 30));
  EXPECT_TRUE(release_free_memory());
  EXPECT_LT(resident_anon_bytes() + (std::size_t{32} << 20), before);
  for (char* block : kept) delete[] block;
}

}  // namespace
}  // namespace wexa
