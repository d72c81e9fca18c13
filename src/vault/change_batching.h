#pragma once
// The batching side of a vault watch: records from the watcher's thread are collected until
// the changes settle, own writes are dropped, renames are paired, and the UI hears of the
// batch in one `vault-changed` event.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// One change the watcher's callback hands on; paths are full paths.
struct VaultEvent {
  enum class Kind { Changed, Removed, RenameFrom, RenameTo, RenameBoth };
  Kind kind = Kind::Changed;
  std::filesystem::path path;  // the entry; for RenameBoth the old name
  std::filesystem::path to;    // RenameBoth only: the new name
  // RenameBoth only: a side the filter drops (an editor's backup name, say). The rename is
  // kept for its other side, but a side that is not followed as a rename is not reported.
  bool path_filtered = false;
  bool to_filtered = false;
  bool operator==(const VaultEvent&) const = default;
};

struct RenamePair {
  std::string from;
  std::string to;
  bool operator==(const RenamePair&) const = default;
};

struct VaultChanged {
  std::vector<RenamePair> renames;
  std::vector<std::string> changed;
  std::vector<std::string> removed;
  bool bulk = false;
};

/// `{"renames":[{"from":…,"to":…}],"changed":[…],"removed":[…],"bulk":false}` in that key order.
ordered_json vault_changed_payload(const VaultChanged& changes);

/// The outcome of waiting for a record.
struct Received {
  enum class Kind { Record, Timeout, Closed };
  Kind kind = Kind::Timeout;
  VaultEvent event;
};

/// The receiving end of a watch's event channel, as the batching thread sees it.
class VaultEventReceiver {
 public:
  virtual ~VaultEventReceiver() = default;
  /// The next record, waiting at most `wait`; Closed once every sender is gone and nothing is left.
  virtual Received receive_for(std::chrono::milliseconds wait) = 0;
};

/// The receiving end of a watch's stop channel: looked at without waiting.
class StopReceiver {
 public:
  virtual ~StopReceiver() = default;
  virtual bool stop_requested() = 0;
};

/// An unbounded channel: any thread sends, one thread receives; a send never blocks.
class VaultEventChannel final : public VaultEventReceiver {
 public:
  /// Dropped silently once the channel is closed.
  void send(VaultEvent event);
  /// The senders are gone: the receiver drains what is left, then sees Closed.
  void close();
  Received receive_for(std::chrono::milliseconds wait) override;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<VaultEvent> queue_;
  bool closed_ = false;
};

/// The stop channel: one message, no data. Dropping the sender without sending stops nothing.
class StopChannel final : public StopReceiver {
 public:
  void send() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  bool stop_requested() override {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  std::mutex mutex_;
  bool stopped_ = false;
};

using VaultClock = std::function<std::chrono::steady_clock::time_point()>;
using VaultEmit = std::function<void(const ordered_json& payload)>;

/// How long the changes must be quiet before a batch goes out, and the age at which a batch
/// goes out with the next record while they go on.
inline constexpr std::chrono::milliseconds kVaultQuietPeriod{220};
inline constexpr std::chrono::milliseconds kVaultBatchCap{1500};

/// The batching thread's body: ends on a stop message or a closed channel, dropping the
/// waiting batch in both cases.
void run_vault_watcher(VaultEventReceiver& events, StopReceiver& stop, const VaultClock& now,
                       const VaultEmit& emit);

/// Drops own writes, pairs the batch and emits it unless nothing is left.
void flush_vault_batch(const std::vector<VaultEvent>& batch, const VaultEmit& emit);

/// Pairs renames and sorts every other path into changed or removed by whether it exists now.
VaultChanged pair_vault_events(const std::vector<VaultEvent>& batch);

}  // namespace wexa
