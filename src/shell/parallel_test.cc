#include "shell/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace wexa {
namespace {

// Each step exactly once, from several callers at once, one of them calling again from inside
// its steps: the kept threads are shared, and a call made from one of them must not wait on them.
TEST(ForEachIndex, DoesEveryStepOnceWhileOtherCallsShareTheHelpers) {
  constexpr std::size_t kSteps = 5000;
  auto count_steps = [&](bool nested) {
    std::vector<std::atomic<int>> seen(kSteps);
    for_each_index(kSteps, [&](std::size_t i) {
      if (nested && i % 1000 == 0) {
        std::atomic<int> inner{0};
        for_each_index(200, [&](std::size_t) { ++inner; }, 1);
        if (inner != 200) seen[i] += 100;
      }
      ++seen[i];
    }, 1);
    for (std::size_t i = 0; i < kSteps; ++i)
      if (seen[i] != 1) return false;
    return true;
  };
  std::vector<std::future<bool>> calls;
  for (int c = 0; c < 12; ++c) calls.push_back(std::async(std::launch::async, count_steps, c % 3 == 0));
  for (auto& call : calls) EXPECT_TRUE(call.get());
}

// Helpers held by steps that wait for the caller do not stop the caller's own run: it does
// the steps left, and helpers that never started are not started afterwards.
TEST(RunAlongside, EndsOnTheCallersOwnRunWhenEveryHelperIsHeld) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> holding{0};
  std::vector<std::future<void>> holders;
  for (int h = 0; h < 40; ++h)
    holders.push_back(std::async(std::launch::async, [&] {
      run_alongside(1, [&] {
        ++holding;
        released.wait();
      });
    }));
  // Not one of the 40 callers can end before the release, but a new call still does.
  std::atomic<int> steps{0};
  for_each_index(64, [&](std::size_t) { ++steps; }, 1);
  EXPECT_EQ(steps, 64);
  release.set_value();
  for (auto& h : holders) h.get();
  EXPECT_GE(holding, 40);
}

TEST(RunAlongside, ThrowsTheFirstFailureOnceEveryRunHasEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(run_alongside(3,
                             [&] {
                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                               ++ended;
                               throw std::runtime_error("step failed");
                             }),
               std::runtime_error);
  const int at_return = ended;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ended, at_return);  // nothing of the call still runs after it returned
  EXPECT_THROW(for_each_index(100, [](std::size_t i) { if (i == 57) throw std::logic_error("57"); }, 1),
               std::logic_error);
}

}  // namespace
}  // namespace wexa
