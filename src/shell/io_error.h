#pragma once
// An I/O failure as the core carries it, and the system text that commands answer.
#include <string>

namespace wexa {

struct IoError {
  /// errno of the failed step; 0 for a refusal of our own (the read-only check).
  int code = 0;
  /// strerror(code) + " (os error <code>)", or our own text for a refusal ("permission denied").
  std::string text;
};

/// "No such file or directory (os error 2)": strerror(e) followed by the code.
std::string system_error_text(int e);

/// The IoError of errno value `e`.
IoError io_error_from(int e);

/// Our own refusal to replace a read-only file: no code, text "permission denied".
IoError read_only_refusal();

/// Our own refusal to replace a file that no longer holds what the writer last read: no code,
/// text "changed on disk since it was read".
IoError changed_on_disk_refusal();

/// True for changed_on_disk_refusal().
bool is_changed_on_disk(const IoError& error);

/// True for the kind permission-denied: EACCES, EPERM, EROFS or the read-only refusal.
bool is_permission_denied(const IoError& error);

}  // namespace wexa
