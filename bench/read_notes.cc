// Figures for the bulk read: read_notes over the vault of the scan benchmark (5,000 notes of
// 4 KB with a 10-key front matter), its time and the size of its reply.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/notes_scan.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNotes = 5000;
constexpr int kRounds = 5;

// Only the title and order differ between notes. The filler loop overshoots 4096 bytes by up to
// one line, and the resize cuts it back, so each note has exactly the same size, its last line
// often broken off midway.
std::string note_text(int i) {
  std::string text = "---\ntitle: Note number " + std::to_string(i) +
                     "\ndescription: A short line\npubDate: 2024-01-02\ndraft: false\ntags: [astro, notes]\n"
                     "order: " + std::to_string(i) +
                     "\nauthor: Ann Example\nheroImage: ../hero.png\ncategory: Guides\nrating: 4.5\n---\n";
  while (text.size() < 4096) text += "Body text of the note, a line of prose that goes on for a while.\n";
  text.resize(4096);
  return text;
}

}  // namespace

int main() {
  wexa::testing::TempDir vault;
  // The remainder spreads the notes evenly, 200 to each of 25 folders: note 27 lands in
  // section-2/Note-27.md.
  for (int i = 0; i < kNotes; ++i)
    vault.write("section-" + std::to_string(i % 25) + "/Note-" + std::to_string(i) + ".md", note_text(i));
  wexa::set_open_project(vault.path(), std::nullopt);
  const auto root = vault.path().string();

  std::vector<double> ms;
  std::size_t reply = 0, count = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto start = Clock::now();
    auto texts = wexa::read_notes(root);
    // The clock stops before the reply is counted and dumped, so turning it into JSON text is not
    // part of the figure.
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    count = texts->size();
    reply = texts->dump().size();
  }
  // Sorting puts the best time first and the median at index 5 / 2 = 2, the third of five.
  std::sort(ms.begin(), ms.end());
  std::printf("%d notes of 4 KB, in %s (warm)\n", kNotes, root.c_str());
  std::printf("read_notes: best %.1f ms, median %.1f ms; %zu notes, reply %.1f MB of JSON\n", ms.front(),
              ms[ms.size() / 2], count, static_cast<double>(reply) / 1e6);
  return 0;
}
