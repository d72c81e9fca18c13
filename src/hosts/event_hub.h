#pragma once
// Fans the core's events out to every open event stream of the loopback host. A stream waits on
// no thread: the hub calls its wake-up when a line or the end comes, and the stream takes what
// has come on its own connection's strand.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wexa {

class EventHub {
 public:
  class Subscription {
   public:
    /// The oldest line not taken yet; none when there is none, or once the hub closed.
    std::optional<std::string> take();
    bool closed() const;

   private:
    friend class EventHub;
    void wake_up() const;
    mutable std::mutex mutex_;
    std::deque<std::string> queue_;
    bool closed_ = false;
    std::function<void()> wake_;
  };

  /// `wake` is called, on the publishing thread, after each line and once when the hub closes;
  /// it must only hand the work on.
  std::shared_ptr<Subscription> subscribe(std::function<void()> wake);
  void unsubscribe(const std::shared_ptr<Subscription>& sub);
  void publish(const std::string& line);
  /// Wakes every stream so it can end; later subscriptions start closed.
  void close();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Subscription>> subs_;
  bool closed_ = false;
};

}  // namespace wexa
