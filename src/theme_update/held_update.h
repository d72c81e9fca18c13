#pragma once
// One value held between two commands (the prepared update until it is applied, the applied one
// until it is finished or undone): a newer one replaces it, taking it leaves nothing behind.
#include <mutex>
#include <optional>
#include <utility>

namespace wexa {

template <typename T>
class HeldUpdate {
 public:
  void store(T update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
  }
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(update_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<T> update_;
};

}  // namespace wexa
