#include "prefs/crash_reports.h"

#include <mutex>

#include "platform/app_folders.h"
#include "prefs/prefs.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/json_limits.h"

namespace wexa {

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
  reports.insert(reports.begin(), value);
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
