/*
 * Keeps one Hunspell engine behind a mutex and builds it on demand. Loading copies the compiled-in
 * affix and word texts into memory files, constructs the engine from their paths, then adds the
 * supplement and the user's words before storing it. Callers load first and then borrow the engine
 * through a callback that runs under the same lock. After a drop, borrowing fails until the next
 * load.
 */
#include "media/spell_dictionary.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>

#include <hunspell.hxx>

#include "media/spelling_data.h"
#include "media/user_dictionary.h"
#include "media/white_space.h"
#include "shell/io_error.h"

namespace wexa {
namespace {

// `mutex` guards `dictionary`; a null pointer means that nothing is loaded.
struct Slot {
  std::mutex mutex;
  std::unique_ptr<Hunspell> dictionary;
};

Slot& slot() {
  static Slot s;
  return s;
}

// libhunspell reads its data only from named files, so the built-in text is handed over as
// an anonymous memory file that the engine opens through /proc.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // A write may take only part of the bytes, so the loop cuts off what was taken and goes on. The
  // returned path works only while this object keeps the descriptor open.
  std::expected<std::string, std::string> fill(std::string_view bytes) {
    if (fd_ < 0) return std::unexpected(system_error_text(errno));
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(system_error_text(errno));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_;
};

std::expected<std::unique_ptr<Hunspell>, std::string> build_engine() {
  const auto& data = builtin_spelling_data();
  // Both files must outlive the Hunspell constructor below, which opens them by path.
  MemoryFile affix("wexa-en_US.aff"), words("wexa-en_US.dic");
  auto affix_path = affix.fill(data.affix);
  if (!affix_path) return std::unexpected(affix_path.error());
  auto words_path = words.fill(data.words);
  if (!words_path) return std::unexpected(words_path.error());
  auto engine = std::make_unique<Hunspell>(affix_path->c_str(), words_path->c_str());
  // The engine reports no load errors of its own; a word list it did not take accepts nothing.
  if (!engine->spell(std::string("the"))) return std::unexpected(std::string("the word list was not accepted"));
  return engine;
}

}  // namespace

std::vector<std::string> read_word_list(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without "\n" still counts: "a\n# b\nc" gives "a" and "c".
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_white_space(line);
    // Tested after trimming, so an indented "#" line is skipped too.
    if (line.empty() || line.starts_with('#')) continue;
    words.emplace_back(line);
  }
  return words;
}

std::expected<void, std::string> load_spell_dictionary(const App& app) {
  auto& s = slot();
  // Held through the whole build, so parallel first callers wait and then find the engine instead
  // of building a second one.
  std::lock_guard lock(s.mutex);
  if (s.dictionary) return {};
  auto engine = build_engine();
  if (!engine) return std::unexpected("could not load the dictionary: " + engine.error());
  // The engine's add never fails the build: a word it does not take is passed over.
  for (const auto& word : read_word_list(builtin_spelling_data().supplement)) (*engine)->add(word);
  for (const auto& word : read_user_words(app)) (*engine)->add(word);
  s.dictionary = std::move(*engine);
  return {};
}

std::expected<void, std::string> with_spell_dictionary(const std::function<void(Hunspell&)>& use) {
  auto& s = slot();
  std::lock_guard lock(s.mutex);
  if (!s.dictionary) return std::unexpected(std::string("dictionary unavailable"));
  // `use` runs with the mutex held, so it must not call load, borrow or drop itself, nor keep the
  // reference after it returns.
  use(*s.dictionary);
  return {};
}

void drop_spell_dictionary() {
  auto& s = slot();
  // Declared outside the locked block so that the engine is destroyed after the lock is released.
  std::unique_ptr<Hunspell> old;
  {
    std::lock_guard lock(s.mutex);
    old = std::move(s.dictionary);
  }
}

}  // namespace wexa
