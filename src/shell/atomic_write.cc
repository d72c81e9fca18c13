#include "shell/atomic_write.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "shell/path_keys.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kOwnWriteLife = std::chrono::seconds(5);

struct OwnWrites {
  struct Entry {
    FileState state;
    Clock::time_point recorded;
  };
  std::mutex mutex;
  std::unordered_map<std::string, Entry> entries;
  std::function<Clock::time_point()> clock;

  Clock::time_point now() const { return clock ? clock() : Clock::now(); }
};

OwnWrites& own_writes() {
  static OwnWrites table;
  return table;
}

std::atomic<std::uint64_t> g_temp_counter{0};

std::unexpected<IoError> last_error() { return std::unexpected(io_error_from(errno)); }

// True when the regular file `name` in the folder `dir` (links followed) holds exactly `bytes`.
bool holds_bytes(int dir, const char* name, std::string_view bytes) {
  int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == bytes.size();
  // Same size is needed for equality; only then is the file read, and only until it differs.
  std::size_t at = 0;
  char buf[65536];
  while (same && at < bytes.size()) {
    ssize_t got = ::read(fd, buf, std::min(sizeof buf, bytes.size() - at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = false;
      break;
    }
    auto n = static_cast<std::size_t>(got);
    same = std::memcmp(buf, bytes.data() + at, n) == 0;
    at += n;
  }
  ::close(fd);
  return same;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

std::expected<void, IoError> make_parent_folders(const std::filesystem::path& path) {
  auto parent = path.parent_path();
  if (parent.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return std::unexpected(io_error_from(ec.value()));
  return {};
}

// ".<name>.<pid>.<counter>.tmp" for the entry `name`; "wexa-data" stands in for a name that
// is missing, not UTF-8, or too long to leave room for the suffix.
std::string temp_name_for(std::string name) {
  std::string suffix = "." + std::to_string(::getpid()) + "." + std::to_string(next_temp_counter()) + ".tmp";
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name) ||
      1 + name.size() + suffix.size() > NAME_MAX)
    name = "wexa-data";
  return "." + name + suffix;
}

// The folder a path-based write works in, opened (and made first when missing); its entry
// name is the path's last part.
std::expected<int, IoError> open_folder_of(const std::filesystem::path& path) {
  int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (auto made = make_parent_folders(path); !made) return std::unexpected(made.error());
    fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return last_error();
  return fd;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

std::string with_lf_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') out.push_back(text[i]);
    else if (i + 1 >= text.size() || text[i + 1] != '\n') out.push_back('\n');
  }
  return out;
}

std::expected<void, IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error();
    if (n == 0) return std::unexpected(io_error_from(EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}


struct KeptAttributes {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

// Writes, flushes and closes a fresh temp file in the folder `dir`. On failure the temp is gone again.
std::expected<void, IoError> fill_temp(int dir, const std::string& temp, std::string_view bytes, mode_t create_mode,
                                       const std::optional<KeptAttributes>& keep) {
  // O_NOFOLLOW: a link planted under the temp name must not redirect the write.
  int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, create_mode);
  if (fd < 0) return last_error();
  if (keep) {
    // Owner first: chown may clear set-id bits that the chmod then puts back. Only root can
    // give a file away; for anyone else a failure here is expected and harmless.
    if (::fchown(fd, keep->uid, keep->gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), keep->gid);
    (void)::fchmod(fd, keep->mode);
  }
  auto written = write_all(fd, bytes);
  if (written && ::fsync(fd) != 0) written = last_error();
  if (::close(fd) != 0 && written) written = last_error();
  if (!written) ::unlinkat(dir, temp.c_str(), 0);
  return written;
}

FileState state_of(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FileState{FileState::Kind::Folder};
  return FileState{FileState::Kind::File, static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Writers of one file take turns at the moment they replace it, so a writer that looks at the
// file before replacing it (a bulk rewrite checking that a note is still what it read) never
// has another save land between its look and its rename. The turn is the file's flock, which
// other processes writing the file this way honour too, and a mutex of this process keyed by
// the file, for file systems whose flock does not part the threads of one process.
class ReplaceTurn {
 public:
  ReplaceTurn(int folder, const char* name, Clock::time_point lock_deadline) {
    // The name may be given a new file by another writer while this one waits: the turn then
    // belongs to that file, so it is asked again.
    for (int attempt = 0; attempt < 64; ++attempt) {
      int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      // No file to take turns on: a new name, or one this writer cannot read.
      if (fd < 0) {
        open_error_ = errno;
        return;
      }
      struct stat st;
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
      }
      std::mutex& mutex = turn_mutexes()[(st.st_dev * 31 + st.st_ino) % kTurnMutexes];
      mutex.lock();
      if (!lock_file(fd, lock_deadline)) {
        ::close(fd);
        mutex.unlock();
        locked_ = true;
        return;
      }
      struct stat now;
      if (::fstatat(folder, name, &now, 0) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
        fd_ = fd;
        mutex_ = &mutex;
        return;
      }
      ::close(fd);  // releases the flock
      mutex.unlock();
    }
  }
  ~ReplaceTurn() {
    if (fd_ >= 0) ::close(fd_);
    if (mutex_) mutex_->unlock();
  }
  ReplaceTurn(const ReplaceTurn&) = delete;
  ReplaceTurn& operator=(const ReplaceTurn&) = delete;
  /// The file at the name during the turn, open for reading; -1 when the name held no regular
  /// file this writer could open.
  int file() const { return fd_; }
  /// Why the name held no file to open, when file() is -1 for that reason (ENOENT: none there).
  int open_error() const { return open_error_; }
  /// Another program held the file's lock past the deadline: the turn was not taken.
  bool locked() const { return locked_; }

 private:
  static constexpr std::size_t kTurnMutexes = 64;
  static std::array<std::mutex, kTurnMutexes>& turn_mutexes() {
    static std::array<std::mutex, kTurnMutexes> mutexes;
    return mutexes;
  }
  // A program that holds the lock (not a writer of this kind) is waited on until the deadline,
  // then its file is left alone: false. A file system without flock gives only the turn within
  // this process.
  static bool lock_file(int fd, Clock::time_point give_up) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return true;
      if (Clock::now() >= give_up) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  int fd_ = -1;
  int open_error_ = 0;
  bool locked_ = false;
  std::mutex* mutex_ = nullptr;
};

// The bytes of the open file `fd` from its start; none past `cap` bytes, or on a failed read.
std::optional<std::string> read_from_start(int fd, std::size_t cap) {
  std::string bytes;
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(fd, buf, sizeof buf, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buf, static_cast<std::size_t>(got));
    if (bytes.size() > cap) return std::nullopt;
    at += got;
  }
}

// True when the open file `fd` holds exactly `bytes`.
bool file_holds(int fd, std::string_view bytes) {
  auto now = read_from_start(fd, bytes.size());
  return now && *now == bytes;
}

// True when the open file `fd` holds `text`, line breaks aside (CR LF and a lone CR count as LF):
// an editor keeps its text with LF whatever the file has. CR LF breaks at most double the text's
// length, so a longer file holds something else.
bool holds_text_as_lf(int fd, std::string_view text) {
  auto now = read_from_start(fd, 2 * text.size() + 1);
  return now && with_lf_breaks(*now) == with_lf_breaks(text);
}

// The rename of a prepared write, in the turn the caller holds.
std::expected<void, IoError> rename_prepared(const PreparedWrite& prepared) {
  // renameat() replaces a link at the name itself rather than writing through it.
  // What the name will hold is the temp file's state (a rename keeps the time): vouching for
  // the state read after the rename would also vouch for another program's write in between.
  struct stat st;
  bool measured = prepared.record && ::fstatat(prepared.folder, prepared.temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (prepared.record) note_own_write(prepared.shown, FileState{FileState::Kind::Any});
  int rc = ::renameat(prepared.folder, prepared.temp.c_str(), prepared.folder, prepared.name.c_str());
  int saved = errno;
  if (prepared.record) {
    note_own_write(prepared.shown_temp, file_state(prepared.shown_temp));
    note_own_write(prepared.shown, rc == 0 && measured ? state_of(st) : file_state(prepared.shown));
  }
  if (rc != 0) {
    ::unlinkat(prepared.folder, prepared.temp.c_str(), 0);
    return std::unexpected(io_error_from(saved));
  }
  return {};
}

// The final part of a name the _at writers take: one entry of the folder, no '/'.
bool is_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::optional<pid_t> atomic_temp_writer(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return std::nullopt;
  name.remove_suffix(4);
  // Two runs of digits from the end: the counter, then the pid; a non-empty name before them.
  auto digits_at_end = [&](std::string_view& rest) -> std::optional<std::string_view> {
    auto dot = rest.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto run = rest.substr(dot + 1);
    if (run.empty() || run.size() > 20 || run.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    rest = rest.substr(0, dot);
    return run;
  };
  if (!digits_at_end(name)) return std::nullopt;
  auto pid = digits_at_end(name);
  if (!pid || name.size() < 2) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : *pid) {
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return static_cast<pid_t>(n);
}

bool is_atomic_temp_path(std::string_view path) {
  auto slash = path.rfind('/');
  return atomic_temp_writer(slash == std::string_view::npos ? path : path.substr(slash + 1)).has_value();
}

Clock::time_point lock_deadline_of(const WriteOptions& options) {
  return options.lock_deadline ? *options.lock_deadline : Clock::now() + kLockPatience;
}

bool is_locked_by_another(const IoError& error) { return error.code == EWOULDBLOCK; }

std::uint64_t next_temp_counter() { return g_temp_counter.fetch_add(1, std::memory_order_relaxed); }

void set_own_write_clock(std::function<Clock::time_point()> clock) {
  auto& table = own_writes();
  std::lock_guard lock(table.mutex);
  table.clock = std::move(clock);
}

FileState file_state(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return FileState{FileState::Kind::Missing};
  return state_of(st);
}

void note_own_write(const std::filesystem::path& path, FileState state) {
  std::string key = path_key(path);
  auto& table = own_writes();
  std::lock_guard lock(table.mutex);
  auto now = table.now();
  std::erase_if(table.entries, [&](const auto& item) { return now - item.second.recorded >= kOwnWriteLife; });
  table.entries.insert_or_assign(std::move(key), OwnWrites::Entry{state, now});
}

void forget_own_write(const std::filesystem::path& path) {
  auto& table = own_writes();
  std::lock_guard lock(table.mutex);
  table.entries.erase(path_key(path));
}

bool is_own_write(const std::filesystem::path& path) {
  std::string key = path_key(path);
  FileState expected;
  {
    auto& table = own_writes();
    std::lock_guard lock(table.mutex);
    auto it = table.entries.find(key);
    if (it == table.entries.end()) return false;
    if (table.now() - it->second.recorded >= kOwnWriteLife) return false;
    expected = it->second.state;
  }
  // The disk is read only after the lock is released.
  if (expected.kind == FileState::Kind::Any) return true;
  FileState now = file_state(path);
  if (now.kind != expected.kind) return false;
  if (now.kind != FileState::Kind::File) return true;
  return now.size == expected.size && now.mtime_ns == expected.mtime_ns;
}

std::expected<void, IoError> rename_noted(const std::filesystem::path& from, const std::filesystem::path& to) {
  note_own_write(from, FileState{FileState::Kind::Any});
  note_own_write(to, FileState{FileState::Kind::Any});
  int rc = ::rename(from.c_str(), to.c_str());
  int saved = errno;
  note_own_write(from, file_state(from));
  note_own_write(to, file_state(to));
  if (rc != 0) return std::unexpected(io_error_from(saved));
  return {};
}

std::expected<void, IoError> rename_noreplace_at(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  int unsupported = errno;
  struct stat st;
  if (::fstatat(from_dir, from, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
    return std::unexpected(io_error_from(unsupported));
  // link() fails with EEXIST on a taken name, as the rename would; a link at `from` is linked
  // itself, not its target.
  if (::linkat(from_dir, from, to_dir, to, 0) != 0) return last_error();
  if (::unlinkat(from_dir, from, 0) != 0) {
    auto err = io_error_from(errno);
    ::unlinkat(to_dir, to, 0);
    return std::unexpected(err);
  }
  return {};
}

std::expected<void, IoError> rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename_noreplace_at(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::expected<void, IoError> rename_noted_noreplace_at(int from_dir, const char* from, const std::filesystem::path& from_shown,
                                                       int to_dir, const char* to, const std::filesystem::path& to_shown) {
  note_own_write(from_shown, FileState{FileState::Kind::Any});
  note_own_write(to_shown, FileState{FileState::Kind::Any});
  auto moved = rename_noreplace_at(from_dir, from, to_dir, to);
  note_own_write(from_shown, file_state(from_shown));
  // A name that was taken holds someone else's entry: vouching for it would hide their change.
  if (moved || moved.error().code != EEXIST) note_own_write(to_shown, file_state(to_shown));
  else forget_own_write(to_shown);
  return moved;
}

std::expected<void, IoError> rename_noted_noreplace(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
  return rename_noted_noreplace_at(AT_FDCWD, from.c_str(), from, AT_FDCWD, to.c_str(), to);
}

std::expected<PreparedWrite, IoError> prepare_atomic_write_at(int folder, std::string_view entry,
                                                              const std::filesystem::path& shown,
                                                              std::string_view bytes, const WriteOptions& options) {
  if (!is_entry_name(entry)) return std::unexpected(io_error_from(EINVAL));
  PreparedWrite prepared{folder, std::string(entry), {}, shown, {}, options.record, lock_deadline_of(options)};
  if (holds_bytes(folder, prepared.name.c_str(), bytes)) return prepared;

  // Links followed: the file a link names decides whether it is read-only, and lends the new
  // file its mode and owner. The mode-bit test holds for root too, whom access() never refuses.
  std::optional<KeptAttributes> keep;
  struct stat st;
  if (::fstatat(folder, prepared.name.c_str(), &st, 0) == 0) {
    if ((st.st_mode & 0222) == 0) return std::unexpected(read_only_refusal());
    if (::faccessat(folder, prepared.name.c_str(), W_OK, 0) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
      return std::unexpected(read_only_refusal());
    if (S_ISREG(st.st_mode)) keep = KeptAttributes{static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  }
  if (keep && options.mode) keep->mode = *options.mode;

  prepared.temp = temp_name_for(prepared.name);
  prepared.shown_temp = sibling_path(shown, prepared.temp);
  if (options.record) note_own_write(prepared.shown_temp, FileState{FileState::Kind::Any});
  const mode_t create_mode = keep ? 0600 : options.mode ? *options.mode : options.new_file_mode;
  if (auto filled = fill_temp(folder, prepared.temp, bytes, create_mode, keep); !filled)
    return std::unexpected(filled.error());
  return prepared;
}

std::expected<void, IoError> finish_atomic_write(const PreparedWrite& prepared) {
  if (prepared.temp.empty()) return {};
  ReplaceTurn turn(prepared.folder, prepared.name.c_str(), prepared.lock_deadline);
  if (turn.locked()) {
    discard_atomic_write(prepared);
    return std::unexpected(io_error_from(EWOULDBLOCK));
  }
  return rename_prepared(prepared);
}

namespace {

enum class CheckedRename { done, changed, missing, locked };

// The rename in the file's turn, only while `holds` still passes on the file the turn opened:
// the look and the rename share the turn, so no other writer's save lands between them. A
// refused rename removes the temp file and changes nothing.
template <class Holds>
std::expected<CheckedRename, IoError> rename_if_still(const PreparedWrite& prepared, Holds holds) {
  ReplaceTurn turn(prepared.folder, prepared.name.c_str(), prepared.lock_deadline);
  if (turn.locked() || turn.file() < 0 || !holds(turn.file())) {
    discard_atomic_write(prepared);
    if (turn.locked()) return CheckedRename::locked;
    return turn.file() < 0 && turn.open_error() == ENOENT ? CheckedRename::missing : CheckedRename::changed;
  }
  if (auto done = rename_prepared(prepared); !done) return std::unexpected(done.error());
  return CheckedRename::done;
}

}  // namespace

std::expected<bool, IoError> finish_atomic_write_if_holds(const PreparedWrite& prepared, std::string_view expected) {
  if (prepared.temp.empty()) return true;
  auto done = rename_if_still(prepared, [&](int fd) { return file_holds(fd, expected); });
  if (!done) return std::unexpected(done.error());
  if (*done == CheckedRename::locked) return std::unexpected(io_error_from(EWOULDBLOCK));
  return *done == CheckedRename::done;
}

void discard_atomic_write(const PreparedWrite& prepared) {
  if (prepared.temp.empty()) return;
  ::unlinkat(prepared.folder, prepared.temp.c_str(), 0);
  if (prepared.record) note_own_write(prepared.shown_temp, file_state(prepared.shown_temp));
}

std::expected<bool, IoError> write_file_atomic_at(int folder, std::string_view entry,
                                                  const std::filesystem::path& shown, std::string_view bytes,
                                                  const WriteOptions& options) {
  auto prepared = prepare_atomic_write_at(folder, entry, shown, bytes, options);
  if (!prepared) return std::unexpected(prepared.error());
  if (!prepared->changes()) return false;
  if (options.replaces) {
    auto done = rename_if_still(*prepared, [&](int fd) { return holds_text_as_lf(fd, *options.replaces); });
    if (!done) return std::unexpected(done.error());
    if (*done == CheckedRename::missing) return std::unexpected(io_error_from(ENOENT));
    if (*done == CheckedRename::locked) return std::unexpected(io_error_from(EWOULDBLOCK));
    if (*done == CheckedRename::changed) return std::unexpected(changed_on_disk_refusal());
  } else if (auto done = finish_atomic_write(*prepared); !done) {
    return std::unexpected(done.error());
  }
  // Makes the new name's entry durable; a folder that cannot be synced (some file systems
  // refuse) leaves the write done, so this never fails the write.
  ::fsync(folder);
  return true;
}

std::expected<bool, IoError> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                               const WriteOptions& options) {
  auto folder = open_folder_of(path);
  if (!folder) return std::unexpected(folder.error());
  FdCloser closer{*folder};
  return write_file_atomic_at(*folder, path.filename().native(), path, bytes, options);
}

std::expected<void, IoError> create_file_atomic_at(int folder, std::string_view entry,
                                                   const std::filesystem::path& shown, std::string_view bytes,
                                                   const WriteOptions& options) {
  if (!is_entry_name(entry)) return std::unexpected(io_error_from(EINVAL));
  const std::string name(entry);
  const std::string temp = temp_name_for(name);
  const auto shown_temp = sibling_path(shown, temp);
  if (options.record) note_own_write(shown_temp, FileState{FileState::Kind::Any});
  if (auto filled = fill_temp(folder, temp, bytes, options.new_file_mode, std::nullopt); !filled)
    return std::unexpected(filled.error());

  if (options.record) note_own_write(shown, FileState{FileState::Kind::Any});
  // The name appears only once the file is whole, and only if nothing holds it yet.
  int rc = ::renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without RENAME_NOREPLACE: link() fails the same way on a taken name.
    rc = ::linkat(folder, temp.c_str(), folder, name.c_str(), 0);
    if (rc == 0) ::unlinkat(folder, temp.c_str(), 0);
  }
  int saved = errno;
  if (rc != 0) ::unlinkat(folder, temp.c_str(), 0);
  if (options.record) {
    note_own_write(shown_temp, file_state(shown_temp));
    // A name that was taken holds someone else's file: vouching for it would hide their change.
    if (rc == 0) note_own_write(shown, file_state(shown));
    else forget_own_write(shown);
  }
  if (rc != 0) return std::unexpected(io_error_from(saved));
  ::fsync(folder);
  return {};
}

std::expected<void, IoError> create_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                                const WriteOptions& options) {
  auto folder = open_folder_of(path);
  if (!folder) return std::unexpected(folder.error());
  FdCloser closer{*folder};
  return create_file_atomic_at(*folder, path.filename().native(), path, bytes, options);
}

}  // namespace wexa
