#pragma once
// Generated vaults for the benchmarks. The link vault: N notes of about 5 KB in 100 folders,
// each with 10 links to other notes (five Markdown links, five wiki links). The sized vault: N
// notes shaped like a documentation site's, bodies of 2 to 20 KB under a front matter of five
// keys, in about 1,500 folders three deep, with the word "hydration" in one note of 40.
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

/// A note of the sized vault: headings, paragraphs of common English words and a few links.
inline std::string sized_note(std::size_t i, std::size_t n) {
  static const char* words[] = {"the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "with",
                                "component", "page", "content", "build", "route", "config", "server", "render",
                                "layout", "image", "markdown", "collection", "schema", "client", "script", "style",
                                "island", "framework", "deploy", "static", "request", "response", "module", "import"};
  std::size_t seed = i * 2654435761u + 7;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(seed >> 33);
  };
  const std::size_t body = 2000 + next() % 18000;
  std::string text = "---\ntitle: Guide " + std::to_string(i) + "\ndescription: How part " + std::to_string(i) +
                     " of the site works\npubDate: 2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) +
                     "\ntags: [docs, part-" + std::to_string(i % 12) + "]\ndraft: false\n---\n\n";
  const std::size_t start = text.size();
  for (int para = 0; text.size() - start < body; ++para) {
    if (para % 4 == 0) text += "## Section " + std::to_string(para / 4 + 1) + "\n\n";
    for (int w = 0; w < 60; ++w) {
      text += words[next() % 36];
      text += w % 12 == 11 ? ".\n" : " ";
    }
    if (para == 2 && i % 40 == 0) text += "Partial hydration keeps the page light.\n";
    if (para % 3 == 1) text += "See [the guide](../../guide-" + std::to_string((i * 31 + para) % n) + ".md).\n";
    text += "\n";
  }
  return text;
}

/// The folder of the sized vault that holds note `i`: 15 sections of 10 chapters of 10 topics.
inline std::filesystem::path sized_folder(std::size_t i) {
  const std::size_t leaf = i % 1500;
  return std::filesystem::path("section-" + std::to_string(leaf / 100)) / ("chapter-" + std::to_string(leaf / 10 % 10)) /
         ("topic-" + std::to_string(leaf % 10));
}

/// Writes the sized vault of `n` notes below `root`.
inline void generate_sized_vault(const std::filesystem::path& root, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto folder = root / sized_folder(i);
    if (i < 1500) std::filesystem::create_directories(folder);
    std::ofstream(folder / ("guide-" + std::to_string(i) + ".md"), std::ios::binary) << sized_note(i, n);
  }
}

}  // namespace wexa::bench
