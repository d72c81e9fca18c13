#pragma once
// The user's own words: wexa-user-dictionary.txt in the application data folder, one word a line.
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace wexa {

struct App;

/// The file's path; its folder is made when missing. Fails with a sentence when the app has no
/// data folder, or with the system text when the folder cannot be made.
std::expected<std::filesystem::path, std::string> user_dictionary_path(const App& app);

/// The file's words by the word-list rule; empty when the file is missing, unreadable or not
/// UTF-8. Never fails.
std::vector<std::string> read_user_words(const App& app);

/// The words of `file` before it is rewritten: empty when it does not exist; the system text
/// when it cannot be read; and when it is not UTF-8, "Your dictionary file <path> could not be
/// read as text, so Wexa left it unchanged." A rewrite from an empty list would lose its words.
std::expected<std::vector<std::string>, std::string> read_user_words_to_rewrite(const std::filesystem::path& file);

/// Held around every read-modify-write of the file, so parallel adds and removals keep each
/// other's words.
std::mutex& user_dictionary_mutex();

}  // namespace wexa
