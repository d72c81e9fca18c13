/*
 * Builds IoError values and sorts them into kinds. System failures carry their errno, while the
 * program's own refusals carry code 0 and are recognised by their text alone.
 */
#include "shell/io_error.h"

#include <cerrno>
#include <cstring>

namespace wexa {
namespace {

// Also serves as the mark of this refusal, so builder and predicate must share the constant.
constexpr const char* kReadOnlyText = "permission denied";
constexpr const char* kChangedOnDiskText = "changed on disk since it was read";

}  // namespace

std::string system_error_text(int e) {
  // strerrordesc_np is thread-safe and never translated, so the text is the same everywhere.
  const char* desc = ::strerrordesc_np(e);
  // An unknown number has no description and gets a generic text with the number in it.
  std::string text = desc != nullptr ? desc : "Unknown error " + std::to_string(e);
  return text + " (os error " + std::to_string(e) + ")";
}

IoError io_error_from(int e) { return IoError{e, system_error_text(e)}; }

IoError read_only_refusal() { return IoError{0, kReadOnlyText}; }

IoError changed_on_disk_refusal() { return IoError{0, kChangedOnDiskText}; }

bool is_changed_on_disk(const IoError& error) { return error.code == 0 && error.text == kChangedOnDiskText; }

bool is_permission_denied(const IoError& error) {
  // Without a code the text decides, which keeps the changed-on-disk refusal out.
  if (error.code == 0) return error.text == kReadOnlyText;
  return error.code == EACCES || error.code == EPERM || error.code == EROFS;
}

}  // namespace wexa
