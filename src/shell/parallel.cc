#include "shell/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wexa {
namespace {

// Threads kept for the life of the process for the steps spread by run_alongside. Starting and
// ending threads for each call cost more than a scan of a warm vault's folders: each thread's
// end returns its stack to the system, which in a virtual machine stops every core of the
// process to flush its address cache.
class HelperPool {
 public:
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (idle_ >= tasks_.size()) {
      wake_.notify_one();
    } else if (threads_ < kMostThreads) {
      ++threads_;
      std::thread([this] { serve(); }).detach();
    }
  }

 private:
  // Past this many kept threads a call's steps wait for one to be free, or run on the caller.
  static constexpr std::size_t kMostThreads = 32;

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return !tasks_.empty(); });
      --idle_;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
};

HelperPool& helper_pool() {
  // Never destroyed: its threads may still wait on it while the process ends.
  static auto* pool = new HelperPool;
  return *pool;
}

std::exception_ptr caught_running(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

void run_alongside(std::size_t helpers, const std::function<void()>& work) {
  struct Share {
    std::mutex mutex;
    std::condition_variable ended;
    bool closed = false;  // the caller's own run has ended: a helper not yet started stays out
    std::size_t running = 0;
    std::exception_ptr failure;
  };
  auto share = std::make_shared<Share>();
  for (std::size_t h = 0; h < helpers; ++h)
    helper_pool().post([share, &work] {
      {
        std::lock_guard lock(share->mutex);
        if (share->closed) return;
        ++share->running;
      }
      std::exception_ptr thrown = caught_running(work);
      std::lock_guard lock(share->mutex);
      if (thrown && !share->failure) share->failure = thrown;
      if (--share->running == 0) share->ended.notify_all();
    });
  std::exception_ptr thrown = caught_running(work);
  std::unique_lock lock(share->mutex);
  share->closed = true;
  share->ended.wait(lock, [&] { return share->running == 0; });
  if (thrown) std::rethrow_exception(thrown);
  if (share->failure) std::rethrow_exception(share->failure);
}

void for_each_index(std::size_t n, const std::function<void(std::size_t)>& step, std::size_t per_thread) {
  per_thread = std::max<std::size_t>(1, per_thread);
  const std::size_t threads =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, (n + per_thread - 1) / per_thread});
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i) step(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    try {
      for (std::size_t i; (i = next.fetch_add(1)) < n;) step(i);
    } catch (...) {
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      next = n;
    }
  };
  run_alongside(threads - 1, work);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace wexa
