/*
 * Turns a stream of file events into one JSON payload per settled batch. VaultEventChannel carries
 * records from the sending threads to run_vault_watcher, which gathers them and calls
 * flush_vault_batch; that drops own writes, has pair_vault_events sort the rest and emits the
 * payload. Whether a path is reported as changed or removed comes from the disk at flush time, not
 * from the kind of event. The mutex guards the queue and the closed flag, while the batch stays
 * local to the watcher loop.
 */
#include "vault/change_batching.h"

#include <sys/stat.h>

#include <unordered_set>

#include "shell/atomic_write.h"
#include "shell/path_keys.h"

namespace wexa {
namespace fs = std::filesystem;
namespace {

// lstat does not follow links, so a dangling link still counts as existing. Any lstat failure
// counts as absent.
bool entry_exists(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

struct Pairing {
  VaultChanged result;
  std::vector<fs::path> others;
};

void classify_rename(const VaultEvent& e, Pairing& p) {
  const fs::path& from = e.path;
  const fs::path& to = e.to;
  auto hand_on = [&] {
    if (!e.path_filtered) p.others.push_back(from);
    if (!e.to_filtered) p.others.push_back(to);
  };
  // A rename from or to a name the UI never sees (a safe save's temporary file, an editor's
  // backup) is no rename it can follow: the visible side is reported by what is on disk.
  if (e.path_filtered || e.to_filtered) return hand_on();
  // A case-only rename on a case-folding mount leaves the old spelling "existing".
  if (!is_case_only_change(from, to) && entry_exists(from)) return hand_on();
  // With a.md gone and b.md present this is a rename; with both gone, both go to others and end up
  // as removed.
  if (entry_exists(to)) {
    p.result.renames.push_back({path_display(from), path_display(to)});
    return;
  }
  hand_on();
}

}  // namespace

void VaultEventChannel::send(VaultEvent event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(std::move(event));
  }
  ready_.notify_one();
}

void VaultEventChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

Received VaultEventChannel::receive_for(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, wait, [&] { return !queue_.empty() || closed_; });
  if (!queue_.empty()) {
    Received r{Received::Kind::Record, std::move(queue_.front())};
    queue_.pop_front();
    return r;
  }
  return {closed_ ? Received::Kind::Closed : Received::Kind::Timeout, {}};
}

ordered_json vault_changed_payload(const VaultChanged& changes) {
  ordered_json renames = ordered_json::array();
  for (const auto& r : changes.renames) {
    ordered_json pair = ordered_json::object();
    pair["from"] = r.from;
    pair["to"] = r.to;
    renames.push_back(std::move(pair));
  }
  ordered_json payload = ordered_json::object();
  payload["renames"] = std::move(renames);
  payload["changed"] = changes.changed;
  payload["removed"] = changes.removed;
  payload["bulk"] = changes.bulk;
  return payload;
}

VaultChanged pair_vault_events(const std::vector<VaultEvent>& batch) {
  Pairing p;
  std::vector<fs::path> pending;
  for (const auto& e : batch) {
    switch (e.kind) {
      case VaultEvent::Kind::RenameFrom:
        pending.push_back(e.path);
        break;
      case VaultEvent::Kind::RenameTo:
        if (pending.empty()) {
          p.others.push_back(e.path);
        } else {
          // The latest unmatched old name is taken: after RenameFrom a, RenameFrom b, RenameTo c,
          // the pair is b to c and a keeps waiting.
          fs::path from = std::move(pending.back());
          pending.pop_back();
          classify_rename({VaultEvent::Kind::RenameBoth, std::move(from), e.path}, p);
        }
        break;
      case VaultEvent::Kind::RenameBoth:
        classify_rename(e, p);
        break;
      case VaultEvent::Kind::Changed:
      case VaultEvent::Kind::Removed:
        p.others.push_back(e.path);
        break;
    }
  }
  for (auto& from : pending) p.others.push_back(std::move(from));

  std::unordered_set<std::string> renamed;
  for (const auto& r : p.result.renames) {
    renamed.insert(path_key(r.from));
    renamed.insert(path_key(r.to));
  }
  std::unordered_set<std::string> seen;
  for (const auto& path : p.others) {
    std::string key = path_key(path);
    // A path in a rename is left out, so a rename followed by a change to the new name yields only
    // the rename. Repeats collapse: Changed then Removed for t.md gives one entry, placed by
    // whether the file exists now.
    if (renamed.contains(key) || !seen.insert(key).second) continue;
    (entry_exists(path) ? p.result.changed : p.result.removed).push_back(path_display(path));
  }
  // A rename counts once although it names two paths; 60 entries are not bulk, 61 are.
  p.result.bulk = p.result.renames.size() + p.result.changed.size() + p.result.removed.size() > 60;
  return std::move(p.result);
}

void flush_vault_batch(const std::vector<VaultEvent>& batch, const VaultEmit& emit) {
  std::vector<VaultEvent> outside;
  outside.reserve(batch.size());
  for (const auto& e : batch) {
    // A rename is dropped only when both names are own writes; with one foreign side it still goes
    // to pairing.
    bool own = e.kind == VaultEvent::Kind::RenameBoth ? is_own_write(e.path) && is_own_write(e.to)
                                                      : is_own_write(e.path);
    if (!own) outside.push_back(e);
  }
  VaultChanged changes = pair_vault_events(outside);
  if (changes.renames.empty() && changes.changed.empty() && changes.removed.empty()) return;
  try {
    emit(vault_changed_payload(changes));
  } catch (...) {
    // A failed emit loses this batch only; the watch goes on.
  }
}

void run_vault_watcher(VaultEventReceiver& events, StopReceiver& stop, const VaultClock& now,
                       const VaultEmit& emit) {
  std::vector<VaultEvent> batch;
  std::optional<std::chrono::steady_clock::time_point> first_arrival;
  for (;;) {
    // Looked at once per round, so a stop can go unseen for one receive_for wait, up to 220 ms
    // when nothing arrives.
    if (stop.stop_requested()) return;
    Received r = events.receive_for(kVaultQuietPeriod);
    if (r.kind == Received::Kind::Closed) return;
    if (r.kind == Received::Kind::Timeout) {
      if (!batch.empty()) {
        flush_vault_batch(batch, emit);
        batch.clear();
        first_arrival.reset();
      }
      continue;
    }
    auto t = now();
    if (!first_arrival) first_arrival = t;
    batch.push_back(std::move(r.event));
    // Age is checked only when a record arrives. With records 200 ms apart the 220 ms quiet period
    // never runs out: the one at 1400 ms just joins the batch, the one at 1600 ms joins and
    // flushes it.
    if (t - *first_arrival >= kVaultBatchCap) {
      flush_vault_batch(batch, emit);
      batch.clear();
      first_arrival.reset();
    }
  }
}

}  // namespace wexa
