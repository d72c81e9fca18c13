/*
 * Carries out the spelling commands over two stores, the engine in memory and the user's word
 * file. Check and suggest load the engine and then run on it under its lock. Add teaches the
 * engine first and rewrites the file afterwards, while remove rewrites the file first and then
 * drops the engine.
 */
#include "media/spelling.h"

#include <algorithm>

#include <hunspell.hxx>

#include "media/spell_dictionary.h"
#include "media/user_dictionary.h"
#include "media/white_space.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"

namespace wexa {
namespace {

constexpr std::size_t kMaxSuggestions = 6;

// Each word ends with a newline, the last one too: {"a", "b"} gives "a\nb\n", and an empty list
// gives an empty text.
std::string joined_lines(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += w + "\n";
  return text;
}

Result write_words(const std::filesystem::path& file, const std::vector<std::string>& words) {
  // The user's words are theirs alone, as the other per-user files are, also in a file made
  // before with a looser mode.
  auto written = write_file_atomic(file, joined_lines(words), WriteOptions{.mode = 0600});
  if (!written) return fail(describe_io_error(written.error(), file));
  return nullptr;
}

}  // namespace

Result spell_check(const std::vector<std::string>& words, const App& app) {
  if (auto loaded = load_spell_dictionary(app); !loaded) return fail(loaded.error());
  json wrong = json::array();
  // Load and borrow take the lock separately, so a removal on another thread can empty the slot in
  // between; `used` then carries the error.
  auto used = with_spell_dictionary([&](Hunspell& engine) {
    for (std::size_t i = 0; i < words.size(); ++i)
      if (!engine.spell(words[i])) wrong.push_back(i);
  });
  if (!used) return fail(used.error());
  return wrong;
}

Result spell_suggest(const std::string& word, const App& app) {
  if (auto loaded = load_spell_dictionary(app); !loaded) return fail(loaded.error());
  std::vector<std::string> found;
  auto used = with_spell_dictionary([&](Hunspell& engine) { found = engine.suggest(word); });
  if (!used) return fail(used.error());
  if (found.size() > kMaxSuggestions) found.resize(kMaxSuggestions);
  return json(found);
}

Result spell_add(std::string_view raw, const App& app) {
  const std::string word(trim_white_space(raw));
  if (word.empty() || has_space_or_control(word)) return fail("not a single word");
  // The word file reads such a line as a comment, so the word would be lost on the next build.
  if (word.starts_with('#')) return fail("a word starting with # cannot be added to the dictionary");
  if (auto loaded = load_spell_dictionary(app); !loaded) return fail(loaded.error());
  // Counts as correct at once. A slot emptied by a removal in between is built again later,
  // from the file, which gets the word below.
  (void)with_spell_dictionary([&](Hunspell& engine) { engine.add(word); });

  auto file = user_dictionary_path(app);
  if (!file) return fail(file.error());
  // Held from the read to the write, so that parallel changes do not overwrite each other's words.
  std::lock_guard lock(user_dictionary_mutex());
  auto words = read_user_words_to_rewrite(*file);
  if (!words) return fail(words.error());
  // The comparison is exact, case included. A word already listed leaves the file untouched, with
  // its comments and spacing.
  if (std::ranges::find(*words, word) != words->end()) return nullptr;
  words->push_back(word);
  return write_words(*file, *words);
}

Result spell_user_words(const App& app) { return json(read_user_words(app)); }

Result spell_remove(std::string_view raw, const App& app) {
  const std::string word(trim_white_space(raw));
  auto file = user_dictionary_path(app);
  if (!file) return fail(file.error());
  {
    std::lock_guard lock(user_dictionary_mutex());
    auto words = read_user_words_to_rewrite(*file);
    if (!words) return fail(words.error());
    std::erase(*words, word);
    if (auto written = write_words(*file, *words); !written) return written;
  }
  // Dropped only after the file is written; dropped earlier, the engine could be rebuilt from a
  // file that still lists the word.
  drop_spell_dictionary();
  return nullptr;
}

}  // namespace wexa
