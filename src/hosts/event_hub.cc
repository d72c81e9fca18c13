#include "hosts/event_hub.h"

#include <algorithm>

namespace wexa {

std::optional<std::string> EventHub::Subscription::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
  if (closed_ || queue_.empty()) return std::nullopt;
  std::string line = std::move(queue_.front());
  queue_.pop_front();
  return line;
}

bool EventHub::Subscription::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
  auto sub = std::make_shared<Subscription>();
  std::lock_guard lock(mutex_);
  if (closed_) sub->closed_ = true;
  else subs_.push_back(sub);
  return sub;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& sub) {
  std::lock_guard lock(mutex_);
  std::erase(subs_, sub);
}

void EventHub::publish(const std::string& line) {
  std::lock_guard lock(mutex_);
  for (const auto& sub : subs_) {
    {
      std::lock_guard sub_lock(sub->mutex_);
      sub->queue_.push_back(line);
    }
    sub->ready_.notify_one();
  }
}

void EventHub::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& sub : subs_) {
    {
      std::lock_guard sub_lock(sub->mutex_);
      sub->closed_ = true;
    }
    sub->ready_.notify_all();
  }
  subs_.clear();
}

}  // namespace wexa
