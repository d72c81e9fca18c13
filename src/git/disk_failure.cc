#include "git/disk_failure.h"

#include <cerrno>

#include "shell/error_wording.h"
#include "shell/io_error.h"
#include "shell/text_helpers.h"

namespace wexa {

std::optional<std::string> git_disk_failure(std::string_view git_error, const std::filesystem::path& root) {
  const std::string text = unicode_lower(git_error);
  // git says "Out of diskspace" for its own object writes and passes the system's text on
  // for the rest; both are asked for in English (runner.h).
  const struct {
    const char* words;
    int code;
  } known[] = {
      {"no space left on device", ENOSPC},
      {"out of diskspace", ENOSPC},
      {"disk quota exceeded", EDQUOT},
      {"read-only file system", EROFS},
      {"permission denied", EACCES},
  };
  for (const auto& k : known)
    if (text.find(k.words) != std::string::npos) return describe_io_error(io_error_from(k.code), root);
  return std::nullopt;
}

}  // namespace wexa
