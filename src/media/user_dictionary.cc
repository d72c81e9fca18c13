/*
 * Locates the user's word file and reads it in two ways. A plain lookup goes through
 * read_user_words, where any failure just yields no words. A rewrite goes through
 * read_user_words_to_rewrite, which reports failures so that saved words are not overwritten. Both
 * load the bytes with read_whole and check them as UTF-8 before read_word_list parses them. No
 * function here takes user_dictionary_mutex, so the caller locks it before the read and holds it
 * until its write is done.
 */
#include "media/user_dictionary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "media/spell_dictionary.h"
#include "shell/app.h"
#include "shell/error_wording.h"
#include "shell/io_error.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

constexpr const char* kFileName = "wexa-user-dictionary.txt";

// The whole file; the errno of the failure otherwise.
std::expected<std::string, int> read_whole(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that arrives before any byte is read is no failure, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the read's own error is kept first.
      int e = errno;
      ::close(fd);
      return std::unexpected(e);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::expected<std::filesystem::path, std::string> user_dictionary_path(const App& app) {
  if (!app.data_dir) return std::unexpected(std::string("Wexa could not find its application data folder."));
  std::error_code ec;
  std::filesystem::create_directories(*app.data_dir, ec);
  if (ec) return std::unexpected(describe_io_error(io_error_from(ec.value()), *app.data_dir));
  return *app.data_dir / kFileName;
}

std::vector<std::string> read_user_words(const App& app) {
  auto path = user_dictionary_path(app);
  if (!path) return {};
  auto bytes = read_whole(*path);
  if (!bytes || !is_valid_utf8(*bytes)) return {};
  return read_word_list(*bytes);
}

std::expected<std::vector<std::string>, std::string> read_user_words_to_rewrite(const std::filesystem::path& file) {
  auto bytes = read_whole(file);
  if (!bytes) {
    // Only a file that does not exist counts as empty here; EACCES, for instance, goes back as an
    // error.
    if (bytes.error() == ENOENT) return std::vector<std::string>{};
    return std::unexpected(system_error_text(bytes.error()));
  }
  if (!is_valid_utf8(*bytes))
    return std::unexpected("Your dictionary file " + path_display(file) +
                           " could not be read as text, so Wexa left it unchanged.");
  return read_word_list(*bytes);
}

std::mutex& user_dictionary_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace wexa
