/*
 * Keeps unsaved note text as one JSON file per note in the recovery folder, with the file name
 * computed from the note's path. Saving, listing and clearing all go through recovery_folder
 * first, which creates the folder or refuses whatever else stands in its place. Saving and
 * clearing meet only through recovery_entry_name, so both need the very same path bytes. Listing
 * ignores the names and relies on the fields inside each file.
 */
#include "prefs/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "platform/app_folders.h"
#include "prefs/prefs.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/json_limits.h"
#include "shell/path_keys.h"
#include "shell/unicode_chars.h"
#include "shell/unique_fd.h"

namespace wexa {
namespace {

constexpr const char* kNeedsPath = "recovery data needs an originalPath";

// A link or a file in the recovery folder's place is no folder of ours.
std::string not_our_folder(const std::filesystem::path& folder) {
  return path_display(folder) + " is not a folder, so Wexa cannot keep unsaved text there.";
}

// The recovery folder, made when missing; the unsaved text of notes is nobody else's business.
std::expected<std::filesystem::path, std::string> recovery_folder(const std::optional<std::filesystem::path>& data_dir) {
  auto dir = ensure_app_data_dir(data_dir);
  if (!dir) return dir;
  auto folder = *dir / "recovery";
  // EEXIST is let through because the folder is normally there from an earlier call, but it is
  // also what mkdir reports for a file or link of that name, hence the check below. The 0700 mode
  // applies only when the folder is created here; an existing one keeps its mode.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(describe_io_error(io_error_from(errno), folder));
  // A link in its place is no folder of ours: entries written through it would land wherever it leads.
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the directory it leads to, and
  // the S_ISDIR test would pass.
  if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(describe_io_error(io_error_from(errno), folder));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(not_our_folder(folder));
  return folder;
}

// The is_string test must come before get_ref, which throws on another type. Nothing is trimmed,
// so a text of spaces counts as non-empty here, while save_recovery_data refuses it as a path.
bool is_nonempty_text(const json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

std::string recovery_entry_name(std::string_view original_path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // The bytes are read as unsigned char because a negative char would be sign-extended and flip
  // the upper bits of the hash. Each byte is mixed in before the multiplication; swapping the two
  // steps gives other names, and entries already on disk could no longer be cleared by path. For
  // "a" (0x61) the low byte 0x25 becomes 0x44, and the product is af63dc4c8601ec8c.
  for (unsigned char c : original_path) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  // Padding to 16 digits keeps leading zeros, so the names all have the same length.
  return fmt::format("{:016x}.json", hash);
}

Result save_recovery_data(const std::optional<std::filesystem::path>& data_dir, const json& value) {
  if (!value.is_object()) return fail(kNeedsPath);
  auto it = value.find("originalPath");
  // Trimming only decides whether the path is blank. The name is later made from the untrimmed
  // text, so " /v/a.md" and "/v/a.md" are separate entries.
  if (it == value.end() || !it->is_string() || trim_white_space(it->get_ref<const std::string&>()).empty())
    return fail(kNeedsPath);
  auto folder = recovery_folder(data_dir);
  if (!folder) return fail(folder.error());
  WriteOptions options;
  options.new_file_mode = 0600;
  const std::string text = pretty_json(value);
  // Checked before anything is written, so an older entry for the same note stays as it was.
  if (text.size() > kMaxStoredJsonBytes) return fail(too_large_to_store("The recovery data"));
  // Written in the folder as it was checked: one swapped for a link since is refused.
  const UniqueFd folder_fd(::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder_fd.get() < 0)
    return fail(errno == ELOOP || errno == ENOTDIR ? not_our_folder(*folder) : describe_io_error(io_error_from(errno), *folder));
  const auto file = *folder / recovery_entry_name(it->get_ref<const std::string&>());
  auto written = write_file_atomic_at(folder_fd.get(), file.filename().native(), file, text, options);
  if (!written) return fail(describe_io_error(written.error(), file));
  return nullptr;
}

Result list_recovery_data(const std::optional<std::filesystem::path>& data_dir) {
  json out = json::array();
  auto folder = recovery_folder(data_dir);
  // Without a usable folder the list is empty rather than an error, unlike saving and clearing,
  // which report the reason.
  if (!folder) return out;
  struct Found {
    std::string timestamp;
    json entry;
  };
  std::vector<Found> found;
  std::error_code ec;
  // The error_code forms keep a failing directory read from throwing; the loop just ends, and the
  // entries found so far are still returned.
  for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Exactly ".json": x.JSON and x.json.bak are someone else's files.
    if (it->path().extension() != ".json") continue;
    auto text = read_whole_file(it->path());
    if (!text) continue;
    // The reader skips one leading byte-order mark itself.
    json entry = parse_json_or_discarded(*text);
    // A text that did not parse comes back as a discarded value, which is not an object, so
    // damaged files drop out here as well.
    if (!entry.is_object() || !is_nonempty_text(entry, "originalPath") || !is_nonempty_text(entry, "vault")) continue;
    // An empty content is accepted, since a note whose text was all deleted is still an unsaved
    // state.
    auto content = entry.find("content");
    if (content == entry.end() || !content->is_string()) continue;
    auto stamp = entry.find("timestamp");
    std::string timestamp = stamp != entry.end() && stamp->is_string() ? stamp->get<std::string>() : "";
    found.push_back({std::move(timestamp), std::move(entry)});
  }
  // Comparing bytes gives time order as long as the stamps share one format:
  // "2024-05-02T09:00:00.000Z" sorts ahead of "2024-05-01T10:00:00.000Z". A missing stamp was
  // stored as an empty text and goes last; equal stamps keep the order in which the directory gave
  // them.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.timestamp > b.timestamp; });
  for (auto& f : found) out.push_back(std::move(f.entry));
  return out;
}

Result clear_recovery_data(const std::optional<std::filesystem::path>& data_dir, std::string_view original_path) {
  auto folder = recovery_folder(data_dir);
  if (!folder) return fail(folder.error());
  auto file = *folder / recovery_entry_name(original_path);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return fail(describe_io_error(io_error_from(errno), file));
  return nullptr;
}

}  // namespace wexa
