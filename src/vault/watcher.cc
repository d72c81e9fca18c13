/*
 * Watches the open vault and turns file system events into `vault-changed` messages for the UI.
 * The watcher's callback filters each event by the names in its path and puts records into a
 * channel; a detached thread batches them and calls the app's emitter. watch_vault builds this
 * chain and keeps it in one process-wide slot, which is read and changed under slot_mutex. The
 * callback owns the sender, so letting go of the watcher closes the channel and lets the thread
 * end.
 */
#include "vault/watcher.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/path_keys.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace fs = std::filesystem;
namespace {

// Changes only A to Z, so the bytes of UTF-8 letters stay as they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

/// The pieces of `path` below the root, lower-cased for the name tests.
std::vector<std::string> relative_pieces(std::string_view root_key, const fs::path& path) {
  std::string key = path_key(path);
  std::string_view rel = key;
  // With the root key "/v", the key "/v/Docs/A.md" leaves "/Docs/A.md" and gives the pieces "docs"
  // and "a.md". A path that does not start with the root key keeps all its pieces.
  if (rel.size() >= root_key.size() && rel.starts_with(root_key)) rel.remove_prefix(root_key.size());
  std::string lowered = ascii_lower(rel);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // An empty remainder still gets one pass, but its empty piece is dropped, so the root itself has
  // no pieces. Callers rely on that to recognize it.
  while (start <= lowered.size()) {
    std::size_t end = lowered.find('/', start);
    if (end == std::string::npos) end = lowered.size();
    std::string piece = lowered.substr(start, end - start);
    if (!piece.empty() && piece != ".") pieces.push_back(std::move(piece));
    start = end + 1;
  }
  return pieces;
}

bool folder_pieces_pass(const std::vector<std::string>& pieces) {
  const auto skipped = skipped_folder_names();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    // Only the first piece may be `.wexa`: "sub/.wexa" fails on the dot rule, and so does
    // ".wexa/.cache" at its second piece.
    if (i == 0 && piece == ".wexa") continue;
    if (piece.size() > 1 && piece.front() == '.') return false;
    // The pieces are already lower-case, so `Node_Modules` is dropped here although the file
    // listing, which compares exact names, keeps it.
    if (std::find(skipped.begin(), skipped.end(), piece) != skipped.end()) return false;
  }
  return true;
}

// Expects a lower-cased name, which is how "A.MD.TMP" is caught by the ".tmp" test.
bool is_editor_temporary(std::string_view name, bool is_dir) {
  if (name.ends_with('~')) return true;
  if (name.size() >= 4 && (name.ends_with(".tmp") || name.ends_with(".swp") || name.ends_with(".swx"))) return true;
  if (name.size() >= 7 && name.ends_with(".crswap")) return true;
  if (name.size() >= 2 && name.starts_with("~$")) return true;
  // An editor's probe file such as 4913; folders of four digits are years and are reported.
  if (!is_dir && name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;
  return false;
}

/// Dropping the last copy closes the channel: the batching thread then ends on its own.
/// Not copyable: a copy dying (a temporary, say) would close the channel under the live one.
struct EventSender {
  explicit EventSender(std::shared_ptr<VaultEventChannel> c) : channel(std::move(c)) {}
  EventSender(const EventSender&) = delete;
  EventSender& operator=(const EventSender&) = delete;
  ~EventSender() { channel->close(); }
  std::shared_ptr<VaultEventChannel> channel;
};

// What the slot owns. The stop channel is shared with the batching thread, so it stays alive for a
// thread that outlasts the slot's entry.
struct RunningWatch {
  std::unique_ptr<InotifyWatcher> watcher;
  std::shared_ptr<StopChannel> stop;
  std::string root_key;
};

std::mutex& slot_mutex() {
  static std::mutex m;
  return m;
}

// Touch this only while holding slot_mutex; the static's own initialization is thread-safe, later
// access is not.
std::optional<RunningWatch>& slot() {
  static std::optional<RunningWatch> s;
  return s;
}

}  // namespace

bool is_watched_folder(std::string_view root_key, const fs::path& folder) {
  auto pieces = relative_pieces(root_key, folder);
  // The walks stop as deep; a watch below would report what no listing shows.
  return pieces.size() <= kMaxFolderDepth && folder_pieces_pass(pieces);
}

bool is_watchable_path(std::string_view root_key, const fs::path& path, bool is_dir) {
  auto pieces = relative_pieces(root_key, path);
  // The root has no last piece, so it must be answered before back() is called on an empty vector.
  if (pieces.empty()) return true;
  if (!folder_pieces_pass(pieces)) return false;
  // Only the last piece gets the editor test. A change to the folder "x.tmp" is dropped, but one
  // to "x.tmp/a.md" is reported.
  return !is_editor_temporary(pieces.back(), is_dir);
}

void on_vault_fs_event(VaultEventChannel& events, std::string_view root_key, const FsEvent& event) {
  using K = VaultEvent::Kind;
  // Each path is judged by itself, so one event can yield several records or none.
  auto each = [&](K kind) {
    for (const auto& p : event.paths)
      if (is_watchable_path(root_key, p, event.is_dir)) events.send({kind, p, {}});
  };
  switch (event.kind) {
    case FsEvent::Kind::Create:
    case FsEvent::Kind::Modify:
    case FsEvent::Kind::Any:
      each(K::Changed);
      break;
    case FsEvent::Kind::Remove:
      each(K::Removed);
      break;
    case FsEvent::Kind::RenameFrom:
      each(K::RenameFrom);
      break;
    case FsEvent::Kind::RenameTo:
      each(K::RenameTo);
      break;
    case FsEvent::Kind::RenameBoth:
      if (event.paths.size() >= 2) {
        const bool from_ok = is_watchable_path(root_key, event.paths[0], event.is_dir);
        const bool to_ok = is_watchable_path(root_key, event.paths[1], event.is_dir);
        // One watchable side is enough, and the two flags tell the receiver which side to
        // disregard. Renaming a.md to a.md~ sends false for the old name and true for the new one.
        if (from_ok || to_ok) events.send({K::RenameBoth, event.paths[0], event.paths[1], !from_ok, !to_ok});
      }
      break;
  }
}

Result watch_vault(std::string_view vault, App& app) {
  auto canonical = canonical_path(fs::path(std::string(vault)));
  if (!canonical) return fail("Cannot watch " + std::string(vault) + ": the folder is not there any more.");
  if (auto inside = ensure_in_open_project(*canonical); !inside) return fail(inside.error());
  std::string root_key = path_key(*canonical);

  // Held until the new watch is stored, so two calls at once cannot both find the slot free and
  // start a watch each.
  std::lock_guard lock(slot_mutex());
  if (slot() && slot()->root_key == root_key) return nullptr;
  // The old watch goes before the new one is started, so a failed start below leaves nothing
  // watched.
  slot().reset();

  auto channel = std::make_shared<VaultEventChannel>();
  auto stop = std::make_shared<StopChannel>();
  auto sender = std::make_shared<EventSender>(channel);
  // Both callbacks copy the root key, since they outlive this call and the string itself is moved
  // into the slot at the end.
  auto watcher = InotifyWatcher::start(
      *canonical, [key = root_key](const fs::path& folder) { return is_watched_folder(key, folder); },
      [sender, key = root_key](const FsEvent& event) { on_vault_fs_event(*sender->channel, key, event); });
  // From here on only the watcher's callback holds the sender, so the channel closes when the
  // watcher is destroyed.
  sender.reset();
  if (!watcher) return fail("Cannot watch this folder for changes (" + watcher.error() + ").");

  // The emitter outlives any watch: hosts keep one App for the life of the process.
  std::thread([channel, stop, &app] {
    // The thread is detached and can outlast the slot's entry, so it holds its own references to
    // both channels.
    run_vault_watcher(*channel, *stop, [] { return std::chrono::steady_clock::now(); },
                      [&app](const ordered_json& payload) { app.emit("vault-changed", payload); });
  }).detach();
  slot() = RunningWatch{std::move(*watcher), std::move(stop), std::move(root_key)};
  return nullptr;
}

Result unwatch_vault() {
  std::lock_guard lock(slot_mutex());
  if (slot()) {
    // Stop is sent before the reset closes the channel, so the thread can learn of it before it
    // sees the end of the events.
    slot()->stop->send();
    slot().reset();
  }
  return nullptr;
}

}  // namespace wexa
