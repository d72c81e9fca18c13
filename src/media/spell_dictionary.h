#pragma once
// The one spelling dictionary of the process: built on first use from the built-in en_US
// dictionary, the supplementary word list and the user's words, then kept until a word is
// removed from the user's list.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace wexa {

struct App;

/// The words of a word list: lines split at "\n" (a "\r" before it dropped), trimmed of
/// Unicode white space; empty lines and lines starting with "#" skipped; repeats kept.
std::vector<std::string> read_word_list(std::string_view text);

/// Builds the dictionary unless one is loaded; "could not load the dictionary: <why>" when the
/// built-in data is refused (the slot stays empty and the next call tries again).
std::expected<void, std::string> load_spell_dictionary(const App& app);

/// Runs `use` on the loaded dictionary while holding the slot's lock (the engine is not safe
/// for parallel use); "dictionary unavailable" when the slot is empty.
std::expected<void, std::string> with_spell_dictionary(const std::function<void(Hunspell&)>& use);

/// Empties the slot; the next spelling command builds the dictionary again.
void drop_spell_dictionary();

}  // namespace wexa
