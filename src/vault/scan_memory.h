#pragma once
// What the last scan of each vault made of its notes, kept so the next scan can take a note
// whose file is as it was instead of reading and parsing it again.
#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <string>
#include <unordered_map>

#include <optional>

namespace wexa {

/// A note's entry of the scan's answer, as JSON text, and the file it was read from as the
/// walk's stat saw it. The text is shared: a scan that keeps most notes again keeps their text
/// without a copy.
struct RememberedNote {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  std::shared_ptr<const std::string> entry;
};

/// The remembered notes of one vault, by their path below it as the walk read it.
using RememberedNotes = std::unordered_map<std::string, RememberedNote>;

/// `entry`, made of the file whose walked stat is `st` after the walk, with the clock at
/// `read_at` when the read began; none when a write to the file could still go unseen by its
/// stat: its last-write or change time lies within 2 seconds of the read (a write of the same
/// size in the same tick of the file system's clock would leave the stat as it was).
std::optional<RememberedNote> remembered_if_settled(const struct stat& st, const timespec& read_at,
                                                    std::shared_ptr<const std::string> entry);

/// True when the file whose walked stat is `st` is the one `note` was read from, unchanged:
/// the same device, inode, size, last-write and change times to the nanosecond.
bool still_as_read(const RememberedNote& note, const struct stat& st);

/// The notes the last scan of `vault` kept; null when none was kept.
std::shared_ptr<const RememberedNotes> recall_scanned_notes(const std::string& vault);

/// Keeps `notes` as what the last scan of `vault` read, in place of what was kept before (so
/// notes the scan did not meet are let go); a few vaults are kept, the least recent let go.
void keep_scanned_notes(const std::string& vault, RememberedNotes notes);

/// Lets go of everything kept, for a figure of a scan that reads every note.
void forget_scanned_notes();

}  // namespace wexa
