#pragma once
// Names of vault entries: the parts of a file name as text, and the free-name series that every
// create, rename, move and copy walks. No operation replaces an existing entry: a claim that
// meets a name another program took in the meantime moves on to the next name of the series.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "shell/io_error.h"

namespace wexa {

/// The attributes of the path can be read, links followed; any error counts as absent.
bool entry_exists(const std::filesystem::path& path);

/// Equal after ASCII lower-casing; other letters compare as they are.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

/// The file name as text; "" when it is not UTF-8.
std::string name_text(const std::filesystem::path& path);
/// The file name without its extension ("a.b" for a.b.md, ".env" for .env); "" when not UTF-8.
std::string stem_text(const std::filesystem::path& path);
/// The extension without its dot ("" for none, and for a name whose only dot comes first);
/// "" when not UTF-8.
std::string extension_text(const std::filesystem::path& path);

/// Free-name series stop after this many candidates.
inline constexpr std::size_t kMaxNameCandidates = 10000;

/// How a failed claim reads: the caller's wording of the error at the claimed path.
using ClaimWording = std::function<std::string(const IoError&, const std::filesystem::path&)>;

/// Walks candidates 0, 1, 2 ... of a series: passes over those `is_free` rejects, hands the first
/// free one to `claim`, and goes on with the next when the claim fails with EEXIST. Answers the
/// claimed path, the claim's failure in `word`, or "no free name for <name>" once
/// kMaxNameCandidates candidates are used up.
std::expected<std::filesystem::path, std::string> claim_free_name(
    std::string_view name, const std::function<std::filesystem::path(std::size_t)>& candidate,
    const std::function<bool(const std::filesystem::path&)>& is_free,
    const std::function<std::expected<void, IoError>(const std::filesystem::path&)>& claim,
    const ClaimWording& word);

/// Runs the test hook below for a claim made outside claim_free_name.
void run_before_claim_hook(const std::filesystem::path& target);

/// A folder name as typed: trimmed of white space, then of every '/', '\\' and '.' at both
/// ends (" .Notes/ " is Notes, ".archive" is archive). The caller checks what is left.
std::string clean_folder_name(std::string_view name);

/// Tests only: called with each chosen name just before it is claimed (nullptr clears it), so a
/// test can take the name the way another program would.
void set_before_claim_hook(std::function<void(const std::filesystem::path&)> hook);

}  // namespace wexa
