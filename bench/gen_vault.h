#pragma once
// A generated vault for the link and search benchmarks: N notes of about 5 KB in 100 folders,
// each with 10 links to other notes (five Markdown links, five wiki links).
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace wexa::bench {

inline std::string generated_note(std::size_t i, std::size_t n) {
  static const char* words[] = {"river", "stone", "garden", "window", "morning", "paper", "lantern", "harbour",
                                "meadow", "violin", "copper", "thunder", "orchard", "compass", "falcon", "ember"};
  std::string text = "---\ntitle: Note " + std::to_string(i) + "\ntags: [bench]\n---\n";
  std::size_t seed = i * 2654435761u + 1;
  for (int link = 0; text.size() < 5000; ++link) {
    std::string line;
    for (int w = 0; w < 14; ++w) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      line += words[(seed >> 33) % 16];
      line += ' ';
    }
    if (link < 10) {
      const std::size_t j = (i * 7 + static_cast<std::size_t>(link) * 131 + 1) % n;
      if (link % 2 == 0)
        line += "[see](../f" + std::to_string(j % 100) + "/n" + std::to_string(j) + ".md)";
      else
        line += "[[n" + std::to_string(j) + "]]";
    }
    text += line + "\n";
  }
  return text;
}

/// Writes the notes f<i % 100>/n<i>.md below `root`.
inline void generate_vault(const std::filesystem::path& root, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto folder = root / ("f" + std::to_string(i % 100));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ("n" + std::to_string(i) + ".md"), std::ios::binary) << generated_note(i, n);
  }
}

}  // namespace wexa::bench
