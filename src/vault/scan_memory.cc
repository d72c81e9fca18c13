/*
 * Keeps, in one process-wide list behind one mutex, the notes that recent scans made, so a later
 * scan can reuse them. A caller builds entries with remembered_if_settled, stores the whole map
 * with keep_scanned_notes, and next time recalls it and tests entries with still_as_read. Stored
 * maps are const and shared, so a recalled one stays valid after it is replaced or forgotten.
 */
#include "vault/scan_memory.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace wexa {
namespace {

constexpr long long kSettledNs = 2'000'000'000;
constexpr std::size_t kVaultsKept = 4;

long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The bound is open on both sides: times exactly 2 seconds apart are not near, while a file time 1
// second after the read is.
bool near(const timespec& a, const timespec& b) {
  const long long d = ns_of(a) - ns_of(b);
  return d < kSettledNs && d > -kSettledNs;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct Kept {
  std::mutex mutex;
  // The most recently kept vault last.
  std::vector<std::pair<std::string, std::shared_ptr<const RememberedNotes>>> vaults;
};

Kept& kept() {
  static Kept k;
  return k;
}

}  // namespace

std::optional<RememberedNote> remembered_if_settled(const struct stat& st, const timespec& read_at,
                                                    std::shared_ptr<const std::string> entry) {
  if (near(st.st_mtim, read_at) || near(st.st_ctim, read_at)) return std::nullopt;
  RememberedNote note;
  note.device = st.st_dev;
  note.inode = st.st_ino;
  note.size = st.st_size;
  note.modified = st.st_mtim;
  note.changed = st.st_ctim;
  note.entry = std::move(entry);
  return note;
}

bool still_as_read(const RememberedNote& note, const struct stat& st) {
  return note.device == st.st_dev && note.inode == st.st_ino && note.size == st.st_size &&
         same_time(note.modified, st.st_mtim) && same_time(note.changed, st.st_ctim);
}

std::shared_ptr<const RememberedNotes> recall_scanned_notes(const std::string& vault) {
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  for (const auto& [path, notes] : k.vaults)
    if (path == vault) return notes;
  return nullptr;
}

void keep_scanned_notes(const std::string& vault, RememberedNotes notes) {
  auto shared = std::make_shared<const RememberedNotes>(std::move(notes));
  std::shared_ptr<const RememberedNotes> replaced;  // let go of outside the lock
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  auto at = std::find_if(k.vaults.begin(), k.vaults.end(), [&](const auto& v) { return v.first == vault; });
  if (at != k.vaults.end()) {
    replaced = std::move(at->second);
    k.vaults.erase(at);
  } else if (k.vaults.size() >= kVaultsKept) {
    // The front vault is the one kept longest ago; recalling a vault does not move it in the
    // order.
    replaced = std::move(k.vaults.front().second);
    k.vaults.erase(k.vaults.begin());
  }
  k.vaults.emplace_back(vault, std::move(shared));
}

void forget_scanned_notes() {
  // Declared before the lock, so the maps it takes over are destroyed after the mutex is released.
  decltype(Kept::vaults) gone;
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  gone.swap(k.vaults);
}

}  // namespace wexa
