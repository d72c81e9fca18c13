#pragma once
// Where an Astro site keeps its configuration files, and the note tests on its folders.
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wexa {

/// Names of the Astro configuration file, in order of preference.
inline constexpr std::array<std::string_view, 6> kAstroConfigCandidates = {
    "astro.config.mjs", "astro.config.ts",  "astro.config.js",
    "astro.config.mts", "astro.config.cjs", "astro.config.cts",
};

/// The content configuration, relative to the project root, in order. There is no root .js
/// variant and no src/content .mts variant.
inline constexpr std::array<std::string_view, 10> kContentConfigCandidates = {
    "src/content.config.ts", "src/content.config.mts", "src/content.config.mjs",
    "src/content.config.js", "content.config.ts",      "content.config.mts",
    "content.config.mjs",    "src/content/config.ts",  "src/content/config.mjs",
    "src/content/config.js",
};

/// The theme's own settings module, relative to the project root, in order.
inline constexpr std::array<std::string_view, 6> kSiteConfigCandidates = {
    "src/config.ts", "src/config.mjs", "src/config.js", "config.ts", "config.mjs", "config.js",
};

/// Folders the note search never enters, compared byte for byte (a folder "Dist" is entered).
inline constexpr std::array<std::string_view, 10> kNoteSkipFolders = {
    "node_modules", "dist", "target", ".git", ".astro", ".vscode", ".idea", ".netlify", ".vercel", ".wrangler",
};

bool is_note_skip_folder(std::string_view name);

/// A note file: the name, ASCII letters lower-cased, ends with ".md", ".mdx" or ".markdown",
/// and does not begin with '_'.
bool is_note_file_name(std::string_view name);

/// Whether a note file lies in `folder` or in its subfolders down to `depth` levels (0: the
/// folder itself only). Folder links are followed, a link back up is not walked again; folders
/// beginning with '.' or '_' and the skip folders are never entered. Unreadable folders hold none.
bool dir_has_notes(const std::filesystem::path& folder, int depth);

/// The first candidate that names an existing entry other than a folder (links followed) below
/// `base`, in display form; nothing when none does.
std::optional<std::string> find_first_existing(const std::filesystem::path& base,
                                               std::span<const std::string_view> candidates);

/// `base` joined with the '/'-separated parts of a fixed relative path.
std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view rel);

}  // namespace wexa
