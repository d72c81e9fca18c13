#include "vault/grants.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include <nlohmann/json.hpp>

#include "shell/atomic_write.h"
#include "shell/file_read.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

constexpr std::size_t kMaxGrants = 200;

struct Grants {
  std::mutex mutex;  // held around each check and each read-modify-write
  std::optional<std::filesystem::path> path;
};

Grants& grants() {
  static Grants g;
  return g;
}

// A second window is a second process: an exclusive flock on the data folder keeps two
// read-modify-writes from dropping each other's grant.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

std::vector<std::string> read_grants(const std::filesystem::path& file) {
  // A file past the largest the program writes, or one that is not a regular file, reads as
  // no grants, as any unreadable file does.
  auto text = read_regular_file(file, kMaxStoredJsonBytes);
  if (!text) return {};
  // The reader skips one leading byte-order mark and refuses anything after the array but
  // white space, and text that is not UTF-8.
  auto parsed = parse_json_or_discarded(*text);
  if (!parsed.is_array()) return {};
  std::vector<std::string> out;
  out.reserve(parsed.size());
  for (const auto& item : parsed) {
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string format_grants(const std::vector<std::string>& entries) {
  return nlohmann::json(entries).dump(2) + "\n";
}

}  // namespace

void set_grants_path(std::optional<std::filesystem::path> path) {
  auto& g = grants();
  std::lock_guard lock(g.mutex);
  g.path = std::move(path);
}

std::optional<std::filesystem::path> grants_path() {
  auto& g = grants();
  std::lock_guard lock(g.mutex);
  return g.path;
}

std::vector<std::string> load_vault_grants() {
  auto& g = grants();
  std::lock_guard lock(g.mutex);
  if (!g.path) return {};
  return read_grants(*g.path);
}

bool is_granted_folder(std::string_view key) {
  auto& g = grants();
  std::lock_guard lock(g.mutex);
  if (!g.path) return false;
  const std::filesystem::path target(key);
  for (const auto& entry : read_grants(*g.path)) {
    // The root is never a vault, and a relative entry (a start-up folder that did not exist)
    // can never hold a canonical path.
    if (entry.empty() || entry[0] != '/' || entry == "/") continue;
    if (is_same_or_under(target, std::filesystem::path(entry))) return true;
  }
  return false;
}

void add_vault_grant(const std::filesystem::path& path) {
  if (path.empty()) return;
  auto canonical = canonical_path(path);
  std::string key = path_key(canonical ? *canonical : path);
  if (key.empty() || key == "/") return;
  // JSON holds only UTF-8; a mangled key could grant another folder, so such a name gets none.
  if (!is_valid_utf8(key)) return;
  auto& g = grants();
  std::lock_guard lock(g.mutex);
  if (!g.path) return;
  FolderLock folder_lock(g.path->parent_path());
  auto entries = read_grants(*g.path);
  for (const auto& e : entries)
    if (e == key) return;
  entries.push_back(std::move(key));
  if (entries.size() > kMaxGrants) entries.erase(entries.begin(), entries.end() - kMaxGrants);
  WriteOptions options;
  options.new_file_mode = 0600;
  // A failed write is not reported: the grant does not hold and the user picks the folder again.
  (void)write_file_atomic(*g.path, format_grants(entries), options);
}

void on_scope_path_allowed(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  add_vault_grant(path);
}

}  // namespace wexa
