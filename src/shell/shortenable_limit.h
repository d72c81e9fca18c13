#pragma once
// A time limit the program keeps as it is, which a test may shorten to see what happens at the
// limit without waiting out the real one, or lengthen where the limit is not what it tests.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace wexa {

class ShortenableLimit {
 public:
  explicit constexpr ShortenableLimit(std::chrono::milliseconds real) : real_(real) {}

  std::chrono::milliseconds get() const {
    auto shortened = shortened_ms_.load();
    return shortened > 0 ? std::chrono::milliseconds(shortened) : real_;
  }

  /// For tests: zero puts the real limit back.
  void set_for_tests(std::chrono::milliseconds limit) { shortened_ms_ = limit.count(); }

 private:
  const std::chrono::milliseconds real_;
  std::atomic<std::int64_t> shortened_ms_{0};
};

}  // namespace wexa
