/*
 * Reads and merges small JSON settings files in a vault's .wexa folder. Both public calls take the
 * same path: the name is vetted and resolved, then the file's bytes are sorted into absent, a
 * problem sentence or an object, and a write goes on only from absent or an object. A write holds
 * its file's mutex from that read until the write returns, so merges made by several threads do
 * not drop each other's keys. A process-wide set of created paths decides whether a file with
 * nothing left in it is deleted or kept.
 */
#include "prefs/wexa_json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "shell/unicode_chars.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/io_error.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/beneath.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Writes of one file follow each other; writes of different files do not wait. Entries stay
// for the life of the process, so a mutex is never freed while a writer holds it.
std::mutex g_locks_mutex;
std::map<std::string, std::mutex> g_locks;

// The files and folders a write of this process brought into being.
std::mutex g_created_mutex;
std::set<std::string> g_created;

// The map makes the mutex on first use and std::map does not move its nodes, so the reference
// stays good after g_locks_mutex is released here. The caller locks the returned mutex itself.
std::mutex& file_lock(const std::string& key) {
  std::lock_guard lock(g_locks_mutex);
  return g_locks[key];
}

// Backslashes are turned before the tests, so `.wexa\config.json` passes as `.wexa/config.json`.
// The tests look at plain text: any ".." refuses, even in `a..b.json`, and case counts.
std::expected<fs::path, std::string> resolve_wexa_path(std::string_view vault, std::string_view rel_path) {
  std::string rel(rel_path);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (rel.find("..") != std::string::npos || !rel.starts_with(".wexa/") || !rel.ends_with(".json"))
    return std::unexpected(fmt::format("not a .wexa JSON path: {}", rel_path));
  auto root = resolve_project_path(vault);
  if (!root) return std::unexpected(root.error());
  auto joined = join_folder_path(*root, rel);
  if (!joined) return std::unexpected(joined.error());
  // A .wexa that is a link out of the vault must not be read or written through.
  return confine_new_path(*root, *joined);
}

// Stands for a blank file as well as a missing one: neither is a problem, and a write starts from
// an empty object.
struct Absent {};
struct Problem {
  std::string sentence;
};
using Checked = std::variant<Absent, Problem, json>;

// lstat looks at a link itself, so a link whose target is gone still counts as an entry.
bool entry_exists(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_conflict_marker(std::string_view line) {
  if (line.size() < 7) return false;
  const char c = line[0];
  if (c != '<' && c != '>') return false;
  return line.substr(0, 7).find_first_not_of(c) == std::string_view::npos;
}

Checked read_and_check(const fs::path& path, std::string_view file) {
  // Beneath the project: a .wexa folder swapped for a link since the gate looked reads nothing
  // outside. No file the program writes is larger than the cap, so a bigger one is not taken in.
  auto bytes = read_beneath(path, kMaxStoredJsonBytes + 1);
  // The read asks for one byte more than the cap, so a file of exactly the cap passes and a longer
  // one shows itself by its size. It then takes the same way out as a failed read.
  if (bytes && bytes->size() > kMaxStoredJsonBytes) bytes = std::unexpected(system_error_text(EFBIG));
  if (!bytes) {
    // Errors come as text, so an errno is recognised by comparing with the sentence made for it.
    if (bytes.error() == system_error_text(ENOENT)) return Absent{};
    std::string reason = bytes.error();
    if (reason == system_error_text(EBUSY) || reason == system_error_text(ETXTBSY))
      reason = "another program has it open";
    return Problem{fmt::format("{} could not be read ({}). Wexa is using defaults and will not write to the file.",
                               file, reason)};
  }
  if (!is_valid_utf8(*bytes))
    return Problem{fmt::format(
        "{} could not be read (it is not UTF-8 text). Wexa is using defaults and will not write to the file.", file)};
  std::string_view text = *bytes;
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  text = trim_white_space(text);
  if (text.empty()) return Absent{};
  // Looked for before parsing, so that a conflict gets its own sentence and not a syntax error.
  // Valid JSON has no such line, since its strings cannot hold a raw newline. On the last line end
  // is text.size(), so start becomes size + 1 and the loop stops.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (is_conflict_marker(text.substr(start, end - start)))
      return Problem{fmt::format(
          "{} has unresolved git merge conflict markers in it. Wexa is using defaults and will not write to the file "
          "until the conflict is resolved.",
          file)};
    start = end + 1;
  }
  auto parsed = parse_json_bounded(text);
  if (!parsed)
    return Problem{fmt::format("{} is not valid JSON ({}). Wexa is using defaults and has left the file alone.", file,
                               parsed.error())};
  json value = std::move(*parsed);
  if (!value.is_object())
    return Problem{fmt::format(
        "{} is valid JSON but not an object, so Wexa cannot read it. Wexa is using defaults and has left the file "
        "alone.",
        file)};
  return value;
}

// A missing value, or one that is not a non-negative whole number, counts as the current 1.
std::uint64_t schema_version(const json& object) {
  auto it = object.find("schemaVersion");
  if (it == object.end()) return 1;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return 1;
}

// An error counts as not empty, so a folder that cannot be listed is left standing.
bool folder_is_empty(const fs::path& folder) {
  std::error_code ec;
  return fs::is_empty(folder, ec) && !ec;
}

}  // namespace

Result read_wexa_json(std::string_view vault, std::string_view rel_path) {
  auto path = resolve_wexa_path(vault, rel_path);
  if (!path) return fail(path.error());
  ordered_json out;
  out["data"] = nullptr;
  out["problem"] = nullptr;
  Checked checked = read_and_check(*path, rel_path);
  if (auto* problem = std::get_if<Problem>(&checked)) {
    out["problem"] = problem->sentence;
  } else if (auto* object = std::get_if<json>(&checked)) {
    out["data"] = *object;
    // The one case that fills both fields: the data is still handed out beside the sentence.
    if (auto n = schema_version(*object); n > 1)
      out["problem"] = fmt::format(
          "{} was written by a newer version of Wexa (schema {}). Wexa is reading what it understands and will not "
          "write to the file.",
          rel_path, n);
  }
  return out;
}

Result write_wexa_json(std::string_view vault, std::string_view rel_path, const json& updates) {
  auto path = resolve_wexa_path(vault, rel_path);
  if (!path) return fail(path.error());
  if (!updates.is_object()) return fail("updates must be a JSON object");
  const std::string key = path_key(*path);
  // Taken before the file is read. If two writers both read {} and then stored "a" and "b", the
  // later write would lose the other's key.
  std::lock_guard file_guard(file_lock(key));

  Checked checked = read_and_check(*path, rel_path);
  if (auto* problem = std::get_if<Problem>(&checked)) return fail(problem->sentence);
  json object = std::holds_alternative<json>(checked) ? std::get<json>(checked) : json::object();
  if (auto n = schema_version(object); n > 1)
    return fail(fmt::format("{} was written by a newer version of Wexa (schema {}), so Wexa will not overwrite it.",
                            rel_path, n));
  // Only the top level is merged: {"types": {"b": "list"}} replaces the whole stored "types"
  // object, including an "a" inside it.
  for (const auto& [name, value] : updates.items()) {
    if (value.is_null())
      object.erase(name);
    else
      object[name] = value;
  }
  const bool file_exists = entry_exists(*path);
  if (object.empty() && !file_exists) return false;
  // True when nothing but the schema version is left: {} has size 0 against 0, {"schemaVersion":
  // 1} has 1 against 1, while {"a": 1} has 1 against 0.
  if (object.size() == (object.contains("schemaVersion") ? 1u : 0u)) {
    std::lock_guard created_guard(g_created_mutex);
    if (!file_exists) return false;
    // A file that was there before this process wrote it is not in the set; it falls through and
    // is rewritten with the schema version alone.
    if (g_created.erase(key) > 0) {
      auto folder_fd = open_parent_beneath(*path);
      if (!folder_fd) return fail(leads_out(folder_fd.error()) ? "path escapes vault" : describe_io_error(folder_fd.error(), *path));
      if (::unlinkat(folder_fd->get(), path->filename().c_str(), 0) != 0)
        return fail(describe_io_error(io_error_from(errno), *path));
      const fs::path folder = path->parent_path();
      const std::string folder_key = path_key(folder);
      if (g_created.contains(folder_key) && folder_is_empty(folder)) {
        // Removed beneath the vault too: only the folder this process made, only when empty.
        auto parent_fd = open_parent_beneath(folder);
        // AT_REMOVEDIR itself fails on a folder with entries, so a file added since the check
        // keeps the folder. A failure is not reported, as the settings file is already gone.
        if (parent_fd && ::unlinkat(parent_fd->get(), folder.filename().c_str(), AT_REMOVEDIR) == 0)
          g_created.erase(folder_key);
      }
      return true;
    }
  }
  // Asked before the write, which may make the folder.
  const bool folder_existed = entry_exists(path->parent_path());
  // Set after the merge, so it replaces an odd stored value or one passed in updates.
  object["schemaVersion"] = 1;
  // With the replace handler, bytes in updates that are not UTF-8 become replacement characters;
  // the default handler would throw.
  const std::string text = object.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (text.size() > kMaxStoredJsonBytes) return fail(too_large_to_store(rel_path));
  auto written = write_beneath(*path, text, {}, /*make_missing=*/true);
  if (!written) return fail(leads_out(written.error()) ? "path escapes vault" : describe_io_error(written.error(), *path));
  {
    std::lock_guard created_guard(g_created_mutex);
    if (!file_exists) g_created.insert(key);
    if (!folder_existed) g_created.insert(path_key(path->parent_path()));
  }
  return *written;
}

}  // namespace wexa
