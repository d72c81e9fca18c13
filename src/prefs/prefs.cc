#include "prefs/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "platform/app_folders.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

constexpr const char* kPrefsName = "wexa-prefs.json";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view without_boms(std::string_view text) {
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::int64_t now_seconds() {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return secs.count() < 0 ? 0 : secs.count();
}

}  // namespace

std::string pretty_json(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path) {
  // O_NONBLOCK: a pipe put in place of a store must not hang the command.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(io_error_from(errno));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(io_error_from(e));
    }
    if (n == 0) break;
    // No store the program writes is larger: a bigger file is not taken into memory.
    if (out.size() + static_cast<std::size_t>(n) > kMaxStoredJsonBytes) {
      ::close(fd);
      return std::unexpected(io_error_from(EFBIG));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Result prefs_get(const std::optional<std::filesystem::path>& data_dir) {
  auto dir = ensure_app_data_dir(data_dir);
  if (!dir) return fail(dir.error());
  const auto path = *dir / kPrefsName;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // Only a file that is not there means "nothing stored yet"; any other failure is said.
    if (errno == ENOENT) return json::object();
    return fail(io_error_from(errno).text);
  }
  if (!S_ISREG(st.st_mode)) return json::object();
  auto text = read_whole_file(path);
  if (!text) return fail(text.error().text);
  std::string_view body = without_boms(*text);
  if (is_blank(body)) return json::object();
  auto value = parse_json_bounded(body);
  if (!value) return fail(value.error());
  return std::move(*value);
}

Result prefs_set(const std::optional<std::filesystem::path>& data_dir, const json& value) {
  // A host may answer in-place commands on more than one thread; two merges must not interleave.
  static std::mutex merge_mutex;
  std::lock_guard lock(merge_mutex);
  auto dir = ensure_app_data_dir(data_dir);
  if (!dir) return fail(dir.error());
  const auto path = *dir / kPrefsName;
  json stored = json::object();
  auto text = read_whole_file(path);
  if (!text && text.error().code != ENOENT)
    return fail(fmt::format("Wexa could not read its settings file ({}).", text.error().text));
  if (text) {
    std::string_view body = without_boms(*text);
    if (!is_blank(body)) {
      stored = parse_json_or_discarded(body);
      if (stored.is_discarded()) {
        // Keep the user's damaged text beside the new file instead of writing over it.
        auto aside = *dir / fmt::format("{}.unreadable-{}", kPrefsName, now_seconds());
        if (std::rename(path.c_str(), aside.c_str()) != 0) return fail(system_error_text(errno));
        stored = json::object();
      }
    }
  }
  if (stored.is_object() && value.is_object()) {
    for (const auto& [key, item] : value.items()) stored[key] = item;
  } else {
    stored = value;
  }
  WriteOptions options;
  options.new_file_mode = 0600;
  const std::string stored_text = pretty_json(stored);
  if (stored_text.size() > kMaxStoredJsonBytes) return fail(too_large_to_store("The settings file"));
  auto written = write_file_atomic(path, stored_text, options);
  if (!written) return fail(describe_io_error(written.error(), path));
  return nullptr;
}

}  // namespace wexa
