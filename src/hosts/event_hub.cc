/*
 * Copies each published line into the queue of every current subscription, which its reader drains
 * through take(). The hub's mutex guards the list and is taken before a subscription's own.
 */
#include "hosts/event_hub.h"

#include <algorithm>

namespace wexa {

std::optional<std::string> EventHub::Subscription::take() {
  std::lock_guard lock(mutex_);
  // Lines still queued when the hub closes are not handed out.
  if (closed_ || queue_.empty()) return std::nullopt;
  std::string line = std::move(queue_.front());
  queue_.pop_front();
  return line;
}

bool EventHub::Subscription::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void EventHub::Subscription::wake_up() const {
  if (wake_) wake_();
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe(std::function<void()> wake) {
  auto sub = std::make_shared<Subscription>();
  sub->wake_ = std::move(wake);
  std::lock_guard lock(mutex_);
  // No wake-up follows here, so the caller has to check closed() itself.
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
    // The subscription's lock is released by now, so `wake` may take(), but calling back into the
    // hub would lock its mutex twice.
    sub->wake_up();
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
    sub->wake_up();
  }
  subs_.clear();
}

}  // namespace wexa
