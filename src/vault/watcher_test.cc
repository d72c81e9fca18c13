/*
 * Tests the vault watch from its name filter up to a message at the emitter. The first tests call
 * the filter and the event translation directly and read the channel themselves, with no watch
 * running. The last one starts a real watch on a temporary folder, changes a file and waits for
 * the payload. It works on process-wide state, the open project and the watch slot, and empties
 * the slot again at its end.
 */
#include "vault/watcher.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

TEST(VaultWatcher, FilterTable) {
  const std::string root = "/v";
  // One path, whether it is a folder, and whether its change should be sent. The flag matters for
  // names of four digits: the file 4913 is dropped, the folder 2024 is kept.
  struct Row {
    const char* path;
    bool is_dir;
    bool sent;
  } rows[] = {
      {"/v/notes/a.md", false, true},          {"/v/.wexa/types.json", false, true},
      {"/v/src/content.config.ts", false, true}, {"/v/.git/index", false, false},
      {"/v/node_modules/x/i.js", false, false}, {"/v/Node_Modules/x", false, false},
      {"/v/docs/dist/a.html", false, false},    {"/v/sub/.wexa/c.json", false, false},
      {"/v/.wexa/.cache/x", false, false},      {"/v/a.md~", false, false},
      {"/v/A.MD.TMP", false, false},            {"/v/a.md.swp", false, false},
      {"/v/.a.md.swx", false, false},           {"/v/a.md.crswap", false, false},
      {"/v/~$notes.md", false, false},          {"/v/4913", false, false},
      {"/v/2024", true, true},                  {"/v/2024/post.md", false, true},
      {"/v/49131", false, true},                {"/v/491", false, true},
      {"/v", true, true},
  };
  for (const auto& r : rows) EXPECT_EQ(is_watchable_path(root, r.path, r.is_dir), r.sent) << r.path;
  EXPECT_TRUE(is_watched_folder(root, "/v/.wexa"));
  EXPECT_FALSE(is_watched_folder(root, "/v/sub/.wexa"));
  EXPECT_FALSE(is_watched_folder(root, "/v/a/node_modules"));
  EXPECT_TRUE(is_watched_folder(root, "/v/2024"));
}

TEST(VaultWatcher, BothNamesRenameKeptWhenEitherSideIsWatchable) {
  VaultEventChannel channel;
  on_vault_fs_event(channel, "/v", {FsEvent::Kind::RenameBoth, {"/v/a.md", "/v/a.md~"}, false});
  on_vault_fs_event(channel, "/v", {FsEvent::Kind::RenameBoth, {"/v/.git/a", "/v/.git/b"}, false});
  // Closing does not discard what is queued: the record is still received first, and only then
  // does the channel answer Closed. That second answer also proves the rename inside .git sent
  // nothing.
  channel.close();
  // Everything was sent on this thread already, so no waiting time is needed.
  auto r = channel.receive_for(std::chrono::milliseconds(0));
  ASSERT_EQ(r.kind, Received::Kind::Record);
  // The last two fields are the flags for the old and the new name; only the new one, a.md~, is
  // filtered out.
  EXPECT_EQ(r.event, (VaultEvent{VaultEvent::Kind::RenameBoth, "/v/a.md", "/v/a.md~", false, true}));
  EXPECT_EQ(channel.receive_for(std::chrono::milliseconds(0)).kind, Received::Kind::Closed);
}

TEST(VaultWatcher, ErrorsBeforeAnythingIsWatched) {
  App app;
  EXPECT_EQ(unwatch_vault(), Result(nullptr));
  // The message repeats the path as the caller spelled it, trailing slash included. This failure
  // comes before the project check, so no project has to be open.
  auto gone = watch_vault("/tmp/gone-wexa-watch-test/", app);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "Cannot watch /tmp/gone-wexa-watch-test/: the folder is not there any more.");
}

}  // namespace
}  // namespace wexa

namespace wexa {
namespace {

TEST(VaultWatcher, OutsideAppendReachesTheEmitter) {
  testing::TempDir vault;
  vault.write("a.md", "x");
  // Must come before watch_vault, which refuses a folder that is not inside the open project.
  set_open_project(vault.path(), std::nullopt);
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> got;
  App app;
  // Called on the batching thread, so the list is shared with the test thread and needs the lock.
  app.emit = [&](std::string_view event, const ordered_json& payload) {
    std::lock_guard l(m);
    got.push_back(std::string(event) + " " + payload.dump());
    cv.notify_all();
  };
  ASSERT_EQ(watch_vault(vault.path().string(), app), Result(nullptr));
  // The temporary stream is closed at the end of the statement, which writes the byte out before
  // the wait begins.
  std::ofstream(vault / "a.md", std::ios::app) << "y";
  std::unique_lock l(m);
  // The predicate also covers a message that arrived before the wait. A timeout is not tested
  // here; it shows as an empty list in the next check.
  cv.wait_for(l, std::chrono::seconds(5), [&] { return !got.empty(); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "vault-changed {\"renames\":[],\"changed\":[\"" + (vault / "a.md").string() +
                        "\"],\"removed\":[],\"bulk\":false}");
  // Let go first, so that an emitter call still waiting for the mutex can finish while the watch
  // is stopped.
  l.unlock();
  EXPECT_EQ(unwatch_vault(), Result(nullptr));
}

}  // namespace
}  // namespace wexa
