/*
 * Finds a command by name, decodes its JSON arguments, runs its handler and hands the result to
 * the reply callback. The constructor sorts the table once; lookups and queued jobs then rely on
 * it staying unchanged. In-place commands finish before dispatch returns, while the others go to
 * one of two thread pools and share a running count, kept under a mutex, that drain and the idle
 * hook depend on.
 */
#include "shell/dispatcher.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <fmt/format.h>

namespace wexa {
namespace {

// Shorter names sort first, so "zip" comes before "alpha"; letters decide only between equal
// lengths. The sort and the binary search must use this same order.
bool name_less(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

struct Dispatcher::Pools {
  Pools(unsigned workers, unsigned blocking) : worker(workers), blocker(blocking) {}
  boost::asio::thread_pool worker;
  boost::asio::thread_pool blocker;
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t running = 0;
  std::function<void()> idle_hook;
};

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

Dispatcher::Dispatcher(std::vector<Command> table, App& app, unsigned workers, unsigned blocking)
    : table_(std::move(table)), app_(app) {
  std::sort(table_.begin(), table_.end(),
            [](const Command& a, const Command& b) { return name_less(a.name, b.name); });
  // Sorting has put equal names side by side, so comparing neighbours finds every duplicate.
  for (std::size_t i = 1; i < table_.size(); ++i)
    if (table_[i - 1].name == table_[i].name)
      throw std::invalid_argument(fmt::format("command {} is registered twice", table_[i].name));
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  pools_ = std::make_unique<Pools>(workers, blocking);
}

Dispatcher::~Dispatcher() {
  // Queued jobs use this object's table, app and pools, so both pools must finish before the
  // members are destroyed.
  pools_->worker.join();
  pools_->blocker.join();
}

const Command* Dispatcher::find(std::string_view name) const {
  auto it = std::lower_bound(table_.begin(), table_.end(), name,
                             [](const Command& c, std::string_view n) { return name_less(c.name, n); });
  if (it == table_.end() || it->name != name) return nullptr;
  return &*it;
}

bool Dispatcher::has(std::string_view name) const { return find(name) != nullptr; }

void Dispatcher::run(const Command& cmd, const json& body, const Reply& reply) {
  Result result;
  try {
    auto args = decode_args(cmd.name, body, cmd.args);
    result = args ? cmd.handler(*args, app_) : Result(std::unexpected(args.error()));
  } catch (const std::exception& e) {
    // A fault inside a handler still answers, so the UI's call never hangs.
    result = fail(fmt::format("Wexa hit an unexpected problem running {}: {}", cmd.name, e.what()));
  } catch (...) {
    result = fail(fmt::format("Wexa hit an unexpected problem running {}.", cmd.name));
  }
  reply(std::move(result));
}

bool Dispatcher::dispatch(std::string_view name, json body, Reply reply) {
  const Command* cmd = find(name);
  // An unknown name is reported only by the return value; the reply is not called.
  if (cmd == nullptr) return false;
  if (cmd->mode == Mode::InPlace) {
    run(*cmd, body, reply);
    return true;
  }
  {
    std::lock_guard lock(pools_->mutex);
    // Counted before posting, so drain cannot see zero while this job is still queued.
    ++pools_->running;
  }
  auto& pool = cmd->mode == Mode::Blocking ? pools_->blocker : pools_->worker;
  boost::asio::post(pool, [this, cmd, body = std::move(body), reply = std::move(reply)] {
    run(*cmd, body, reply);
    bool idle = false;
    {
      std::lock_guard lock(pools_->mutex);
      idle = --pools_->running == 0;
      if (idle) pools_->idle.notify_all();
    }
    // Outside the lock: the hook may take a while, and new calls must not wait on it.
    if (idle && pools_->idle_hook) pools_->idle_hook();
  });
  return true;
}

void Dispatcher::on_idle(std::function<void()> hook) { pools_->idle_hook = std::move(hook); }

// Waits for pooled jobs only, and may return while the idle hook is still running, since the count
// reaches zero first.
void Dispatcher::drain() {
  std::unique_lock lock(pools_->mutex);
  pools_->idle.wait(lock, [&] { return pools_->running == 0; });
}

}  // namespace wexa
