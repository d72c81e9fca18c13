#pragma once
// The five spelling commands over the process's dictionary and the user's word file.
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

struct App;

/// The 0-based positions of the words the dictionary rejects, ascending. Words are judged as
/// they are: the caller decides what a word is.
Result spell_check(const std::vector<std::string>& words, const App& app);

/// At most 6 replacements, in the engine's order.
Result spell_suggest(const std::string& word, const App& app);

/// Teaches the dictionary `word` (trimmed) at once and keeps it in the user's file:
/// "not a single word", "a word starting with # cannot be added to the dictionary".
Result spell_add(std::string_view word, const App& app);

/// The user's words in file order; never fails.
Result spell_user_words(const App& app);

/// Takes every copy of `word` (trimmed) out of the user's file; the dictionary is built again
/// on the next spelling command.
Result spell_remove(std::string_view word, const App& app);

}  // namespace wexa
