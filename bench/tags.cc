// Figures for the tags panel: list_tags and rename_tag over 5,000 notes of 4 KB, 500 of them
// tagged, beside scan_notes and a plain read of every note's bytes.
// Aim: list_tags within 1.2x scan_notes; rename_tag within 3x the plain read. Each rewritten
// note is written whole and synced (its folder once per batch, the notes' syncs on several
// threads), so the run that rewrites 500 notes is bound by the disk's flushes; the run with
// nothing to change shows the cost of the walk and the reads. Its floor is printed beside it: the
// same 500 notes written whole by a plain loop the same way (a temp file each, filled and synced
// on eight threads, renamed over the note, each folder synced once), without reading or editing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/notes_scan.h"
#include "vault/tags.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNotes = 5000;
constexpr int kTagged = 500;
constexpr int kRounds = 5;

std::string note_text(int i) {
  std::string text = "---\n";
  text += "title: Note number " + std::to_string(i) + "\n";
  text += "pubDate: 2024-01-" + std::to_string(10 + i % 18) + "\n";
  if (i % (kNotes / kTagged) == 0) {
    if (i % 3 == 0) text += "tags: [astro, blog, tag" + std::to_string(i % 40) + "]\n";
    else if (i % 3 == 1) text += "tags: astro, blog\n";
    else text += "tags:\n  - astro\n  - blog\n";
  }
  text += "draft: false\n---\n";
  while (text.size() < 4096) text += "Body text of the note, a line of prose that goes on for a while.\n";
  text.resize(4096);
  return text;
}

double seconds(const std::function<void()>& step) {
  auto start = Clock::now();
  step();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void plain_read(const std::vector<std::string>& files) {
  std::string buf(8192, '\0');
  for (const auto& f : files) {
    int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::perror("plain read");
    while (fd >= 0 && ::read(fd, buf.data(), buf.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }
}

// The disk's part of a rename: `notes` written whole again, each by a temp file beside it filled
// and synced (on eight threads), then renamed over it in order, and each folder synced once.
void plain_synced_rewrite(const std::vector<std::string>& notes, const std::vector<std::string>& bytes) {
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < 8; ++t)
    pool.emplace_back([&, t] {
      for (std::size_t i = t; i < notes.size(); i += 8) {
        const std::string temp = notes[i] + ".plain-tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes[i].data(), bytes[i].size()) < 0 || ::fsync(fd) != 0) std::perror("plain write");
        if (fd >= 0) ::close(fd);
      }
    });
  for (auto& t : pool) t.join();
  std::vector<std::string> folders;
  for (const auto& note : notes) {
    if (std::rename((note + ".plain-tmp").c_str(), note.c_str()) != 0) std::perror("plain rename");
    const std::string folder = note.substr(0, note.rfind('/'));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const auto& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) ::fsync(fd);
    if (fd >= 0) ::close(fd);
  }
}

void report(const char* what, std::vector<double> s) {
  std::sort(s.begin(), s.end());
  std::printf("%-44s best %8.1f ms   median %8.1f ms\n", what, s.front() * 1e3, s[s.size() / 2] * 1e3);
}

}  // namespace

int main() {
  wexa::testing::TempDir vault;
  std::vector<std::string> files;
  for (int i = 0; i < kNotes; ++i) {
    auto rel = "section-" + std::to_string(i % 25) + "/note-" + std::to_string(i) + ".md";
    files.push_back(vault.write(rel, note_text(i)).string());
  }
  wexa::set_open_project(vault.path(), std::nullopt);
  const auto root = vault.path().string();

  std::vector<std::string> tagged;
  for (int i = 0; i < kNotes; i += kNotes / kTagged) tagged.push_back(files[i]);
  std::vector<double> scan, list, read, rename, rename_none, floor;
  for (int r = 0; r < kRounds; ++r) {
    scan.push_back(seconds([&] { (void)wexa::scan_notes(root); }));
    list.push_back(seconds([&] { (void)wexa::list_tags(root); }));
    read.push_back(seconds([&] { plain_read(files); }));
    // Each round renames there and back, so every round writes the 500 tagged notes.
    rename.push_back(seconds([&] { (void)wexa::rename_tag(root, r % 2 ? "news" : "blog", r % 2 ? "blog" : "news"); }));
    rename_none.push_back(seconds([&] { (void)wexa::rename_tag(root, "absent", "other"); }));
    // The notes' bytes as the rename left them, so the next round's rename has its 500 to change.
    std::vector<std::string> now;
    for (const auto& note : tagged) now.push_back(wexa::testing::read_file(note));
    floor.push_back(seconds([&] { plain_synced_rewrite(tagged, now); }));
  }
  std::printf("%d notes of 4 KB, %d tagged, warm cache\n", kNotes, kTagged);
  report("scan_notes", scan);
  report("list_tags", list);
  report("plain read of every note", read);
  report("rename_tag (500 notes rewritten)", rename);
  report("rename_tag (nothing to change)", rename_none);
  report("plain synced rewrite of the 500 notes", floor);
  auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
  std::printf("list_tags / scan_notes: %.2f (aim 1.2)\n", best(list) / best(scan));
  std::printf("rename_tag / plain read: %.2f (aim 3)\n", best(rename) / best(read));
  std::printf("rename_tag / (plain read + plain synced rewrite): %.2f\n", best(rename) / (best(read) + best(floor)));
  return 0;
}
