#include "vault/change_batching.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using K = VaultEvent::Kind;

// Records arriving at fixed times on a fake clock; waiting moves the clock, never sleeps.
struct ScriptedEvents : VaultEventReceiver {
  Clock::time_point now{};
  std::deque<std::pair<Clock::duration, VaultEvent>> script;  // arrival times from zero
  bool close_at_end = true;
  Received receive_for(std::chrono::milliseconds wait) override {
    if (script.empty()) return {Received::Kind::Closed, {}};
    auto at = Clock::time_point{} + script.front().first;
    if (at > now + wait) {
      now += wait;
      return {Received::Kind::Timeout, {}};
    }
    now = std::max(now, at);
    Received r{Received::Kind::Record, script.front().second};
    script.pop_front();
    return r;
  }
};

struct NoStop : StopReceiver {
  bool stop_requested() override { return false; }
};

TEST(ChangeBatching, FlushesAfterQuietPeriodAndAtTheCap) {
  testing::TempDir dir;
  auto a = dir.write("a.md", "x");
  ScriptedEvents events;
  // A record every 100 ms for 3.2 s, then a last one after a pause.
  for (int i = 0; i <= 32; ++i) events.script.push_back({i * 100ms, {K::Changed, a, {}}});
  events.script.push_back({5000ms, {K::Changed, a, {}}});
  events.script.push_back({9000ms, {K::Changed, a, {}}});  // never flushed: the channel closes
  NoStop stop;
  std::vector<Clock::duration> flushes;
  run_vault_watcher(events, stop, [&] { return events.now; },
                    [&](const ordered_json&) { flushes.push_back(events.now - Clock::time_point{}); });
  ASSERT_EQ(flushes.size(), 4u);
  EXPECT_EQ(flushes[0], 1500ms);  // first record at or after 1.5 s into the batch
  EXPECT_EQ(flushes[1], 3100ms);  // the batch that began at 1.6 s
  EXPECT_EQ(flushes[2], 3420ms);  // 220 ms after the last of the stream
  EXPECT_EQ(flushes[3], 5220ms);
}

TEST(ChangeBatching, StopDropsTheWaitingBatch) {
  testing::TempDir dir;
  ScriptedEvents events;
  events.script.push_back({0ms, {K::Changed, dir.write("a.md", "x"), {}}});
  events.script.push_back({5000ms, {K::Changed, dir / "a.md", {}}});
  struct StopAfterOne : StopReceiver {
    int calls = 0;
    bool stop_requested() override { return ++calls > 1; }
  } stop;
  int emitted = 0;
  run_vault_watcher(events, stop, [&] { return events.now; }, [&](const ordered_json&) { ++emitted; });
  EXPECT_EQ(emitted, 0);
}

TEST(ChangeBatching, PairsRenamesMostRecentFirst) {
  testing::TempDir dir;
  auto c = dir.write("c.md", "x");
  auto v = dir.path();
  auto changes = pair_vault_events({{K::RenameFrom, v / "a.md", {}},
                                    {K::RenameFrom, v / "b.md", {}},
                                    {K::RenameTo, c, {}},
                                    {K::RenameTo, v / "gone.md", {}}});
  ASSERT_EQ(changes.renames.size(), 1u);
  EXPECT_EQ(changes.renames[0], (RenamePair{(v / "b.md").string(), c.string()}));
  // a pairs with gone.md, which is missing too: both are plain paths.
  EXPECT_EQ(changes.removed, (std::vector<std::string>{(v / "a.md").string(), (v / "gone.md").string()}));
  EXPECT_TRUE(changes.changed.empty());
}

TEST(ChangeBatching, EditorSaveCreateDeleteAndRenameThenModify) {
  testing::TempDir dir;
  auto v = dir.path();
  auto a = dir.write("a.md", "new");
  auto b = dir.write("b.md", "x");
  auto c = dir.write("c.md", "saved by another program through a temporary file");
  // The backup name is the filtered side of the first rename: it is never reported.
  auto changes = pair_vault_events({{K::RenameBoth, a, v / "a.md~", false, true},
                                    {K::Changed, a, {}},
                                    {K::Changed, v / "t.md", {}},
                                    {K::Removed, v / "t.md", {}},
                                    {K::RenameBoth, v / "old.md", b},
                                    {K::RenameBoth, v / ".c.md.1.tmp", c, true, false},
                                    {K::Changed, b, {}}});
  EXPECT_EQ(changes.changed, (std::vector<std::string>{a.string(), c.string()}));
  EXPECT_EQ(changes.removed, (std::vector<std::string>{(v / "t.md").string()}));
  ASSERT_EQ(changes.renames.size(), 1u);
  EXPECT_EQ(changes.renames[0].to, b.string());
}

TEST(ChangeBatching, PayloadKeyOrderAndBulk) {
  testing::TempDir dir;
  std::vector<VaultEvent> batch;
  for (int i = 0; i < 61; ++i) batch.push_back({K::Changed, dir.write("n" + std::to_string(i) + ".md", "x"), {}});
  EXPECT_TRUE(pair_vault_events(batch).bulk);
  batch.pop_back();
  EXPECT_FALSE(pair_vault_events(batch).bulk);
  VaultChanged one{{{"/v/a.md", "/v/b.md"}}, {}, {}, false};
  EXPECT_EQ(vault_changed_payload(one).dump(),
            R"({"renames":[{"from":"/v/a.md","to":"/v/b.md"}],"changed":[],"removed":[],"bulk":false})");
}

}  // namespace
}  // namespace wexa
