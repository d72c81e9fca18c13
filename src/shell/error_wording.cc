/*
 * Chooses the sentence a user reads when a file step fails or a file is too big. describe_io_error
 * first sorts by errno, then asks the io_error predicates about the kinds that may carry no errno,
 * and falls back to a general sentence. Most sentences start with the name from error_name.
 */
#include "shell/error_wording.h"

#include <cerrno>

#include <fmt/format.h>

#include "shell/path_keys.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

// The file name as text; a root (or a path ending in '..') has none and shows whole.
std::string error_name(const std::filesystem::path& path) {
  // A view into the path's own bytes, so trimming copies nothing. "/v/notes/" loses its last slash
  // and gives "notes"; a lone "/" is kept and leads to an empty name below.
  std::string_view text = path.native();
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  auto slash = text.rfind('/');
  auto name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return path_display(path);
  return utf8_lossy(name);
}

// Uses the largest unit that divides evenly: 16777216 gives "16 MiB", 65536 gives "64 KiB", 255
// stays in bytes. Zero divides by everything, so it is excluded and reads "0 bytes".
std::string binary_size(std::uint64_t bytes) {
  if (bytes != 0 && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
  if (bytes != 0 && bytes % (1u << 10) == 0) return fmt::format("{} KiB", bytes >> 10);
  return fmt::format("{} bytes", bytes);
}

}  // namespace

std::string describe_too_large(std::string_view subject, std::string_view verb, std::uint64_t size, std::uint64_t cap) {
  return fmt::format("{} is too large to {} ({} bytes, cap is {}).", subject, verb, size, binary_size(cap));
}

std::string describe_io_error(const IoError& error, const std::filesystem::path& path) {
  std::string name = error_name(path);
  switch (error.code) {
    case ENOENT:
    case ENOTDIR:
      return name + " is no longer where Wexa left it.";
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:  // another program held its lock for as long as Wexa waited
      return name + " is open in another program.";
    case ENOSPC:
    case EDQUOT:
      return "There is no space left on the disk.";
    default:
      break;
  }
  // Refusals made by the program have code 0 and match no case above, so they are told apart here
  // by predicate.
  if (is_changed_on_disk(error)) return name + " was changed by another program since Wexa read it.";
  if (is_permission_denied(error)) return name + " is read-only or in use by another program.";
  return "Wexa could not write " + name + ".";
}

std::optional<std::string> io_error_message(const std::filesystem::path& path, const std::optional<IoError>& error) {
  if (!error) return std::nullopt;
  return describe_io_error(*error, path);
}

}  // namespace wexa
