#include "prefs/crash_reports.h"

#include <cctype>
#include <mutex>
#include <string>

#include "platform/app_folders.h"
#include "prefs/prefs.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

// The served page's addresses hold the session's token ("/t/<32 hex digits>/assets/…"), which
// opens the host to whoever holds it: a stored stack keeps the address without it.
std::string without_session_token(std::string text) {
  constexpr std::size_t kDigits = 32;
  for (std::size_t at = 0; (at = text.find("/t/", at)) != std::string::npos;) {
    const std::size_t digits = at + 3;
    std::size_t end = digits;
    while (end < text.size() && end - digits < kDigits && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end - digits == kDigits && end < text.size() && text[end] == '/') text.erase(at, end - at);
    else at = digits;
  }
  return text;
}

json without_session_tokens(json value) {
  if (value.is_string()) return without_session_token(value.get<std::string>());
  if (value.is_object() || value.is_array())
    for (auto& item : value) item = without_session_tokens(std::move(item));
  return value;
}

}  // namespace

Result save_crash_report(const std::optional<std::filesystem::path>& data_dir, const json& value) {
  // A host may answer in-place commands on more than one thread; two reports must not drop one.
  static std::mutex store_mutex;
  std::lock_guard lock(store_mutex);
  auto dir = ensure_app_data_dir(data_dir);
  if (!dir) return fail(dir.error());
  const auto path = *dir / "crash-reports.json";
  json reports = json::array();
  auto text = read_whole_file(path);
  // A marked file counts as foreign here (the JSON reader itself would skip the mark).
  if (text && !text->starts_with("\xEF\xBB\xBF")) {
    json stored = parse_json_or_discarded(*text);
    if (stored.is_array()) reports = std::move(stored);
  }
  reports.insert(reports.begin(), without_session_tokens(value));
  if (reports.size() > kMaxCrashReports) reports.erase(reports.begin() + kMaxCrashReports, reports.end());
  WriteOptions options;
  options.new_file_mode = 0600;
  const std::string stored_text = pretty_json(reports);
  if (stored_text.size() > kMaxStoredJsonBytes) return fail(too_large_to_store("The crash report"));
  auto written = write_file_atomic(path, stored_text, options);
  if (!written) return fail(describe_io_error(written.error(), path));
  return nullptr;
}

}  // namespace wexa
