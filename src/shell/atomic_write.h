#pragma once
// The one way the core writes files: whole or not at all, keeping the file's mode and owner,
// and noted in the own-write table so the watcher does not echo it back as an outside change.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/io_error.h"

namespace wexa {

struct WriteOptions {
  /// False: nothing enters the own-write table, so the watcher reports the write like another
  /// program's save (bulk rewrites use this so clean tabs reload).
  bool record = true;
  /// Mode of a file that does not exist yet, before the umask; per-user secrets pass 0600.
  mode_t new_file_mode = 0666;
  /// Set: the mode the file is left with, whatever mode it had (a per-user secret's 0600 holds
  /// for a file made before, or by another program); else an existing file keeps its own.
  std::optional<mode_t> mode;
  /// Set: the file is replaced only while it still holds this text, line breaks aside (CR LF and
  /// a lone CR count as LF), checked just before the rename: a save over what the writer last
  /// read or wrote. A file holding other text is left alone (changed_on_disk_refusal); a missing
  /// one is not made (ENOENT).
  std::optional<std::string_view> replaces;
  /// Until when to wait for a lock that another program holds on the file; none: kLockPatience
  /// from the write. A bulk command sets one time for all its writes, so it waits once in all.
  /// Still locked then, the file is left alone and the write fails with EWOULDBLOCK.
  std::optional<std::chrono::steady_clock::time_point> lock_deadline;
};

/// How long a write waits for a file another program holds locked.
inline constexpr std::chrono::seconds kLockPatience{2};

/// The lock deadline for a write starting now: `deadline` when set, else kLockPatience from now.
std::chrono::steady_clock::time_point lock_deadline_of(const WriteOptions& options);

/// True for the failure of a write whose file another program kept locked.
bool is_locked_by_another(const IoError& error);

/// Writes `bytes` to `path` through a temp file beside it (fsync, rename, fsync of the folder).
/// Answers false when the file already held exactly these bytes (nothing written or recorded).
/// Refuses a read-only target (no write bit, or access(W_OK) refused) before making anything.
/// A symlink at `path` is replaced by a regular file, never written through.
std::expected<bool, IoError> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                               const WriteOptions& options = {});

/// write_file_atomic for the entry `name` (one name, no '/') of the open folder `folder`: the
/// temp file is made, synced and renamed relative to that descriptor, so a folder swapped for a
/// link after the caller opened it cannot redirect the write. Makes no folders. `shown` is the
/// entry's path, for the own-write table. EINVAL for a name that is not one entry.
std::expected<bool, IoError> write_file_atomic_at(int folder, std::string_view name, const std::filesystem::path& shown,
                                                  std::string_view bytes, const WriteOptions& options = {});

/// write_file_atomic_at in steps, for a batch that fills and syncs its temp files on several
/// threads and then puts them in place in order, syncing each folder once.
struct PreparedWrite {
  int folder;                    // the caller's open folder; it must stay open until finished
  std::string name;
  std::string temp;              // empty when the file already held the bytes: nothing to do
  std::filesystem::path shown;
  std::filesystem::path shown_temp;
  bool record = true;
  std::chrono::steady_clock::time_point lock_deadline{};
  bool changes() const { return !temp.empty(); }
};

/// Everything of write_file_atomic_at before the rename: the read-only refusal, the check for
/// unchanged bytes, and the temp file written with the kept mode and owner, synced and closed.
std::expected<PreparedWrite, IoError> prepare_atomic_write_at(int folder, std::string_view name,
                                                              const std::filesystem::path& shown,
                                                              std::string_view bytes, const WriteOptions& options = {});

/// Renames the prepared temp file over its entry (the temp removed when that fails). The
/// folder is not synced: the caller syncs each folder once it has finished its batch there.
std::expected<void, IoError> finish_atomic_write(const PreparedWrite& prepared);

/// finish_atomic_write only while the file at the entry (links followed) still holds exactly
/// `expected`: the look and the rename share one turn with every other atomic write of that
/// file, in this process and in others writing it through these helpers, so no save lands
/// between them. False, with the temp file removed and nothing changed, when it holds anything
/// else by then (or is gone); true when written or when it already held the new bytes.
std::expected<bool, IoError> finish_atomic_write_if_holds(const PreparedWrite& prepared, std::string_view expected);

/// Removes a prepared temp file that will not be put in place.
void discard_atomic_write(const PreparedWrite& prepared);

/// Makes a new file holding `bytes` (and missing parent folders); never replaces anything.
/// EEXIST (code 17) comes back when the name is taken, for the caller to try its next name.
/// No partial file is ever visible.
std::expected<void, IoError> create_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                                const WriteOptions& options = {});

/// create_file_atomic for the entry `name` of the open folder `folder`, as write_file_atomic_at.
std::expected<void, IoError> create_file_atomic_at(int folder, std::string_view name, const std::filesystem::path& shown,
                                                   std::string_view bytes, const WriteOptions& options = {});

/// Renames `from` to `to`, replacing an existing `to`, and notes both paths as own writes.
std::expected<void, IoError> rename_noted(const std::filesystem::path& from, const std::filesystem::path& to);

/// Renames `from` to `to` only while nothing holds `to` (EEXIST, code 17, when something does,
/// for the caller to try its next name). A file system without RENAME_NOREPLACE gets link +
/// unlink for a file; a folder fails there with EINVAL. Not noted: the watcher reports it.
std::expected<void, IoError> rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to);

/// rename_noreplace, with both paths noted as own writes.
std::expected<void, IoError> rename_noted_noreplace(const std::filesystem::path& from,
                                                    const std::filesystem::path& to);

/// rename_noreplace of the entry `from` of the folder `from_dir` to `to` of `to_dir`.
std::expected<void, IoError> rename_noreplace_at(int from_dir, const char* from, int to_dir, const char* to);

/// rename_noreplace_at, with both entries noted as own writes under their `shown` paths.
std::expected<void, IoError> rename_noted_noreplace_at(int from_dir, const char* from, const std::filesystem::path& from_shown,
                                                       int to_dir, const char* to, const std::filesystem::path& to_shown);

/// What the own-write table expects a path to hold.
struct FileState {
  enum class Kind { Any, Missing, Folder, File } kind = Kind::Missing;
  std::uint64_t size = 0;
  std::optional<std::int64_t> mtime_ns;
  bool operator==(const FileState&) const = default;
};

/// The path's state now, without following a link at its end. Never fails.
FileState file_state(const std::filesystem::path& path);

void note_own_write(const std::filesystem::path& path, FileState state);

/// Drops the path's entry, for an operation that noted a path and then did not change it.
void forget_own_write(const std::filesystem::path& path);

/// True while an entry under 5 s old vouches for what the path holds now.
bool is_own_write(const std::filesystem::path& path);

/// The writer's process id when `file_name` (a name, no folder) is exactly a temp name the
/// atomic write makes, ".<name>.<pid>.<counter>.tmp"; none for every other name.
std::optional<pid_t> atomic_temp_writer(std::string_view file_name);

/// atomic_temp_writer for the last part of a '/'-separated path.
bool is_atomic_temp_path(std::string_view path);

/// The next value of the process-wide temp-name counter (also used by case-only renames).
std::uint64_t next_temp_counter();

/// Tests replace the table's clock; pass nullptr to restore the steady clock.
void set_own_write_clock(std::function<std::chrono::steady_clock::time_point()> clock);

}  // namespace wexa
