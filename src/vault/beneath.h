#pragma once
// Opening vault files so that the check and the use cannot come apart. The gate checks a path
// by its real form; a folder swapped for a link a moment later would send a path-based open
// elsewhere. Here every open goes through openat2(RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS)
// relative to the open project's folder, so the kernel refuses any resolution that leaves it.
#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/atomic_write.h"
#include "shell/io_error.h"
#include "shell/unique_fd.h"

namespace wexa {

/// Opens `canonical`, a real path the gate confined, relative to the folder of the open project
/// (vault or Astro root, the narrowest that holds it), never resolving outside that folder
/// however its folders change meanwhile. EXDEV when the path now leads out (or no open project
/// holds it), ENOENT when a part is gone; `flags` as for open(2).
std::expected<UniqueFd, IoError> open_beneath(const std::filesystem::path& canonical, int flags, mode_t mode = 0);

/// The folder `folder` (a real path in the open project) opened as open_beneath does; with
/// `make_missing`, folders missing on the way are made, each one beneath the last.
std::expected<UniqueFd, IoError> open_folder_beneath(const std::filesystem::path& folder, bool make_missing = false);

/// The folder holding `canonical`, opened as open_beneath does (for the *_at writers). With
/// `make_missing`, folders missing on the way are made, each one beneath the last.
std::expected<UniqueFd, IoError> open_parent_beneath(const std::filesystem::path& canonical,
                                                     bool make_missing = false);

/// `rest`, a path below the open folder `dir` with no link in it (a real path's tail), opened
/// with no link followed on the way: a part swapped for a link since is refused (ELOOP), never
/// followed. The descriptor, or -1 with errno set; `flags` as for open(2).
int open_below_without_links(int dir, const char* rest, int flags);

/// Removes the entry `name` of the open folder `folder_fd` with everything below it, no link
/// followed (a link is removed itself): a folder swapped for a link meanwhile never takes the
/// removal elsewhere. What cannot be removed stays.
void remove_tree_at(int folder_fd, const std::string& name);

/// True for the errors an open beneath gives for a path that leads out of the project.
bool leads_out(const IoError& error);

/// The bytes of the open file `fd`, at most `limit` of them, when it is a regular file; the
/// system text of a failed read ("Is a directory (os error 21)" for a folder), "not a file" for
/// a pipe or device.
std::expected<std::string, std::string> read_open_file(int fd, std::size_t limit);

/// The bytes of the regular file `canonical`, opened beneath, at most `limit` of them; errors
/// as read_file_whole words them, "path escapes vault" for a path that now leads out.
std::expected<std::string, std::string> read_beneath(const std::filesystem::path& canonical, std::size_t limit);

/// The bytes of the entry `name` of the open folder `folder_fd`, a regular file that a walk of
/// the open project met there with the status `walked` (of what it leads to, when `link`), at
/// most `limit` of them, read into `buffer` (kept by the caller between calls, so a thread
/// reading many notes allocates once); the answer views `buffer`. The first read asks for all of
/// it, so a file that kept its size takes a single read. A pipe put in its place is not waited
/// on. No link is followed unless the entry was one, and then only to the file the walk met
/// (EXDEV otherwise). The errno of a failed open or read.
std::expected<std::string_view, int> read_walked_file(int folder_fd, const char* name, const struct stat& walked,
                                                      bool link, std::size_t limit, std::string& buffer);

/// write_file_atomic for `canonical`, in its folder opened beneath. Without `make_missing` no
/// folder is made (a vanished folder answers ENOENT); with it, as open_parent_beneath.
std::expected<bool, IoError> write_beneath(const std::filesystem::path& canonical, std::string_view bytes,
                                           const WriteOptions& options = {}, bool make_missing = false);

/// One file of a batch of rewrites: its real path in the open project and its new bytes.
struct BatchFile {
  std::filesystem::path canonical;
  std::string bytes;
  /// The text the new bytes were made from, when they were: the file is then replaced only
  /// while it still holds exactly that text (see finish_atomic_write_if_holds).
  std::optional<std::string> read = std::nullopt;
};

/// What became of one file of a batch.
enum class BatchFate {
  Written,
  AlreadyHeld,  // it already held its new bytes: nothing written
  Changed,      // it no longer held the text its bytes were made from: nothing written
  Locked,       // another program held its lock past the options' deadline: nothing written
};

/// How many times a bulk rewrite writes a note that keeps changing under it (read again after
/// each Changed) before it leaves the note to its other writer and names it among the skipped.
constexpr int kRewriteTries = 4;

/// What a batch of writes did: the fate of each file before the one that failed, and that
/// failure, if any.
struct BatchOutcome {
  std::vector<BatchFate> fates;
  std::optional<IoError> error;
};

/// write_beneath (no folder made) of each file in order, with the answers writing them one
/// after another would give, stopping at the first that fails. In runs of a few dozen files,
/// the temp files are written and synced on several threads, then renamed in order; at a
/// failure the temp files not yet renamed are removed, so nothing after it changes and
/// nothing is half-written. Each folder is synced once per run, after its renames. A file
/// changed since its `read` is left as it is now, and counts as Changed, not as a failure.
BatchOutcome write_batch_beneath(const std::vector<BatchFile>& files, const WriteOptions& options = {});

/// create_file_atomic for `canonical`, in its folder opened beneath; missing folders are made
/// on the way, each beneath the last.
std::expected<void, IoError> create_beneath(const std::filesystem::path& canonical, std::string_view bytes,
                                            const WriteOptions& options = {});

/// rename_noreplace (`noted`: rename_noted_noreplace) of `from` to `to`, both in the open
/// project, relative to their folders opened beneath it.
std::expected<void, IoError> rename_beneath(const std::filesystem::path& from, const std::filesystem::path& to,
                                            bool noted);

}  // namespace wexa
