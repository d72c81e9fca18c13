/*
 * Makes real changes in a temporary folder through shell commands and checks which events the
 * watcher reports. The callback stores events from the reader thread in Collected, and the test
 * waits there for a path and kind to appear.
 */
#include "platform/inotify_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {
namespace fs = std::filesystem;

// The mutex guards `events` while the reader thread is alive.
struct Collected {
  std::mutex m;
  std::condition_variable cv;
  std::vector<FsEvent> events;
  void add(const FsEvent& e) {
    std::lock_guard l(m);
    events.push_back(e);
    cv.notify_all();
  }
  // Waits (bounded, never as a timing assertion) until an event names `path`.
  bool saw(const fs::path& path, FsEvent::Kind kind) {
    std::unique_lock l(m);
    // Searches from the first event on each wake-up, so one that came before the call counts too.
    return cv.wait_for(l, std::chrono::seconds(5), [&] {
      for (const auto& e : events)
        if (e.kind == kind && std::find(e.paths.begin(), e.paths.end(), path) != e.paths.end()) return true;
      return false;
    });
  }
};

// Linux lists each watch of an inotify descriptor as one such line in fdinfo.
int watch_count(int fd) {
  std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.starts_with("inotify wd:");
  return n;
}

TEST(InotifyWatcher, OneWatchPerAcceptedFolderAndNewFoldersAreRead) {
  testing::TempDir dir;
  dir.write("a/b/n.md", "x");
  dir.write("node_modules/p/i.js", "x");
  Collected got;
  auto w = InotifyWatcher::start(
      dir.path(), [](const fs::path& f) { return f.filename() != "node_modules"; },
      [&](const FsEvent& e) { got.add(e); });
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ(watch_count((*w)->fd()), 3);  // root, a, a/b

  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && mkdir sub && echo x > sub/n.md").c_str()), 0);
  // The file may be found by the walk of the new folder or come as an event of its own, so either
  // kind will do.
  EXPECT_TRUE(got.saw(dir / "sub/n.md", FsEvent::Kind::Create) || got.saw(dir / "sub/n.md", FsEvent::Kind::Modify));

  // Writes two levels down, so the path is right only if the rename also reached the watch of the
  // subfolder.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && mv a c && echo y >> c/b/n.md").c_str()), 0);
  EXPECT_TRUE(got.saw(dir / "c/b/n.md", FsEvent::Kind::Modify));

  testing::TempDir outside;
  ASSERT_EQ(std::system(("mv '" + (dir / "c").string() + "' '" + (outside / "c").string() + "' && echo z >> '" +
                         (outside / "c/b/n.md").string() + "'")
                            .c_str()),
            0);
  EXPECT_TRUE(got.saw(dir / "c", FsEvent::Kind::RenameFrom));
  w->reset();  // joins the reader: nothing more arrives
  bool left = false;
  for (const auto& e : got.events) {
    if (left)
      for (const auto& p : e.paths) EXPECT_FALSE(p.native().starts_with((dir / "c/").native())) << p;
    // Set after the check, so only events behind the departure are tested.
    left = left || (e.kind == FsEvent::Kind::RenameFrom && e.paths[0] == dir / "c");
  }
}

}  // namespace
}  // namespace wexa
