#include "platform/trash.h"

#include <gio/gio.h>

namespace wexa {

std::string_view trash_outcome_name(TrashOutcome outcome) {
  switch (outcome) {
    case TrashOutcome::Trashed: return "trashed";
    case TrashOutcome::Missing: return "missing";
    case TrashOutcome::Locked: return "locked";
    case TrashOutcome::Denied: return "denied";
    case TrashOutcome::Failed: return "failed";
  }
  return "failed";
}

TrashReport move_to_trash(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  gboolean done = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (done) return {TrashOutcome::Trashed, ""};

  TrashReport report;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND: report.outcome = TrashOutcome::Missing; break;
      case G_IO_ERROR_PERMISSION_DENIED: report.outcome = TrashOutcome::Denied; break;
      case G_IO_ERROR_BUSY: report.outcome = TrashOutcome::Locked; break;
      // NOT_SUPPORTED (no usable trash on that mount) and everything else.
      default: report.outcome = TrashOutcome::Failed; break;
    }
  }
  // GIO words the system's own error inside its message ("...: Permission denied").
  report.detail = std::string(error->message) + " (" + g_quark_to_string(error->domain) + " " +
                  std::to_string(error->code) + ")";
  g_error_free(error);
  return report;
}

}  // namespace wexa
