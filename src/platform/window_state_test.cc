/*
 * Exercises the window state without a real window: the text format, the placement arithmetic,
 * sampling, and the debounce. FakeView answers queries from plain fields and logs the calls that
 * change the window, so tests set the fields, run the code and compare the log or the recorded
 * geometry. Parsing and placement run through tables whose rows name themselves on failure. The
 * debounce is tested first against a scripted channel with no clock, then with the real thread.
 * Tests that need a file use a temporary folder.
 */
#include "platform/window_state.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;

TEST(WindowStateFile, ReadsBothFormsAndRefusesBadGeometry) {
  const Geometry g{120, 80, 1360, 860, false};
  // The first five rows are read and the rest refused. The repeated "a" passes because it is
  // nested inside "monitor", while a repeated top-level "x" is refused. The bounds are tried from
  // both sides: a width of 100 passes and 99.5 fails, -999999.5 passes as x and 1000000 fails.
  const struct {
    const char* text;
    std::optional<Geometry> want;
  } cases[] = {
      {R"({"x":120,"y":80,"width":1360,"height":860,"maximized":false})", g},
      {"\xEF\xBB\xBF\xEF\xBB\xBF\n{\"maximized\":false,\"height\":860,\"width\":1360.0,\"y\":80,\"x\":120} \n", g},
      {R"([120, 80, 1360, 860, true])", Geometry{120, 80, 1360, 860, true}},
      {R"({"x":120,"y":80,"width":1360,"height":860,"maximized":false,"monitor":{"a":1,"a":2}})", g},
      {R"({"x":-999999.5,"y":0,"width":100,"height":999999,"maximized":true})",
       Geometry{-999999.5, 0, 100, 999999, true}},
      {R"({"x":120,"y":80,"width":99.5,"height":860,"maximized":false})", std::nullopt},
      {R"({"x":120,"y":80,"width":1360,"height":0,"maximized":false})", std::nullopt},
      {R"({"x":1000000,"y":80,"width":1360,"height":860,"maximized":false})", std::nullopt},
      {R"({"x":120,"y":80,"width":1360,"height":860})", std::nullopt},
      {R"({"x":120,"x":121,"y":80,"width":1360,"height":860,"maximized":false})", std::nullopt},
      {R"({"x":120,"y":80,"width":1360,"height":860,"maximized":1})", std::nullopt},
      {R"({"x":"120","y":80,"width":1360,"height":860,"maximized":false})", std::nullopt},
      {R"([120, 80, 1360, 860])", std::nullopt},
      {R"([120, 80, 1360, 860, false, 1])", std::nullopt},
      {R"({"x":120,"y":80,"width":1360,"height":860,"maximized":false} x)", std::nullopt},
      {R"({"x":1e400,"y":80,"width":1360,"height":860,"maximized":false})", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_window_state(c.text), c.want) << c.text;
  // Nested past the core's limit: unreadable, as any file not ours.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // The deep value sits under the extra key "m", which would otherwise be ignored, so the nesting
  // alone causes the refusal.
  EXPECT_EQ(parse_window_state(R"({"x":120,"y":80,"width":1360,"height":860,"maximized":false,"m":)" + deep + "}"),
            std::nullopt);
}

TEST(WindowStateFile, WritesTheseExactBytesAndReadsThemBack) {
  const Geometry g{120, 80, 1360, 860, false};
  EXPECT_EQ(window_state_text(g),
            "{\n  \"x\": 120.0,\n  \"y\": 80.0,\n  \"width\": 1360.0,\n  \"height\": 860.0,\n  \"maximized\": false\n}\n");
  // Comparison is exact, so a digit lost from 720.3333333333334 on the way out would fail here.
  const Geometry odd{-7.25, 0.1, 1280.5, 720.3333333333334, true};
  EXPECT_EQ(parse_window_state(window_state_text(odd)), odd);

  TempDir dir;
  // The byte 0xFF never occurs in UTF-8; the object before it is valid.
  dir.write("wexa-window.json", std::string("{\"x\":1,\"y\":2,\"width\":300,\"height\":200,\"maximized\":false}\xFF"));
  EXPECT_EQ(read_window_state(dir / "wexa-window.json"), std::nullopt);  // not UTF-8
  EXPECT_EQ(read_window_state(dir / "missing.json"), std::nullopt);
}

TEST(WindowPlacement, RestoresOnAMonitorThatShowsTheTopEdge) {
  const std::vector<Monitor> one{{0, 0, 1920, 1080, 1}};
  // The second monitor starts where the first ends, and at scale 2 its 2560 by 1440 pixels are
  // 1280 by 720 logical ones.
  const std::vector<Monitor> two{{0, 0, 1920, 1080, 1}, {1920, 0, 2560, 1440, 2}};
  using P = Placement::Point;
  // The points tested lie 12 pixels below the saved y. At x -600 and 1000 wide they are at -568,
  // -100 and 368, and the last one is on screen. At x 2500 all three are past 1920, and at y -40
  // the line is at -28, so neither row gets a position.
  const struct {
    const char* what;
    Geometry saved;
    std::vector<Monitor> monitors;
    bool new_window;
    std::optional<P> position;
    double width, height;
    bool maximize;
  } cases[] = {
      {"as saved", {120, 80, 1360, 860, false}, one, false, P{120, 80}, 1360, 860, false},
      {"monitor gone: size only", {2500, 100, 1000, 700, false}, one, false, std::nullopt, 1000, 700, false},
      {"top-left off screen, middle of the top edge on", {-600, 10, 1000, 700, false}, one, false, P{-600, 10},
       1000, 700, false},
      {"top edge above every monitor", {100, -40, 1000, 700, false}, one, false, std::nullopt, 1000, 700, false},
      {"second monitor, its own scale clamps", {2000, 50, 1500, 900, false}, two, false, P{2000, 50}, 1280, 720,
       false},
      {"rounded halves away from zero", {100.5, -0.5, 1000, 700, false}, one, false, P{101, -1}, 1000, 700, false},
      {"maximized waits for reveal", {120, 80, 1360, 860, true}, one, false, P{120, 80}, 1360, 860, true},
      {"new window: no position, never maximized", {120, 80, 1360, 860, true}, one, true, std::nullopt, 1360, 860,
       false},
  };
  for (const auto& c : cases) {
    // Current and primary are both monitor 0, so rows without a position are still clamped to the
    // first monitor, where 1000 by 700 fits.
    auto p = place_window(c.saved, c.monitors, 0, 0, c.new_window);
    EXPECT_EQ(p.position, c.position) << c.what;
    EXPECT_DOUBLE_EQ(p.width, c.width) << c.what;
    EXPECT_DOUBLE_EQ(p.height, c.height) << c.what;
    EXPECT_EQ(p.maximize_pending, c.maximize) << c.what;
  }
  // 3000 wide on the one 1920-pixel monitor at scale 1.5: 1280 logical pixels.
  auto wide = place_window({0, 0, 3000, 600, false}, {{0, 0, 1920, 1080, 1.5}}, 0, 0, false);
  EXPECT_DOUBLE_EQ(wide.width, 1280);
  // Not placed: the window's own monitor decides, then the primary, then nothing clamps.
  EXPECT_DOUBLE_EQ(place_window({5000, 0, 3000, 600, false}, two, 1, 0, false).width, 1280);
  // The monitors end at 4480, so x 5000 finds none. With no current monitor the limit comes from
  // the primary, 1920 at scale 1; the call before used monitor 1, 2560 at scale 2.
  EXPECT_DOUBLE_EQ(place_window({5000, 0, 3000, 600, false}, two, std::nullopt, 0, false).width, 1920);
  EXPECT_DOUBLE_EQ(place_window({5000, 0, 3000, 600, false}, {}, std::nullopt, std::nullopt, false).width, 3000);
}

// The least size, 760 by 520, is larger than the 640 by 480 area below on both sides, so that row
// must overhang.
constexpr FirstSize kFirst{1360, 860, 760, 520};

TEST(WindowPlacement, FirstWindowFitsTheWorkAreaCentred) {
  // In the first row (1920 - 1360) / 2 gives 280 and (1080 - 860) / 2 gives 110. At scale 2 the
  // clamped 1280 by 720 fills the whole area, leaving no offset. In the 640 by 480 row the
  // differences are -120 and -40, hence -60 and -20.
  const struct {
    Monitor area;
    Placement::Point at;
    double width, height;
  } cases[] = {
      {{0, 0, 1920, 1080, 1}, {280, 110}, 1360, 860},        // room enough: the configured size
      {{0, 27, 1280, 773, 1}, {0, 27}, 1280, 773},           // a 1,280 × 800 screen less its top panel
      {{1920, 0, 2560, 1440, 2}, {1920, 0}, 1280, 720},      // scale 2: logical sides, physical place
      {{0, 0, 640, 480, 1}, {-60, -20}, 760, 520},           // never below the least size
      {{3840, 0, 1920, 1080, 1}, {4120, 110}, 1360, 860},    // the second monitor's own middle
  };
  for (const auto& c : cases) {
    auto p = place_first_window(kFirst, c.area);
    // This has to be an ASSERT, because the next line dereferences the position.
    ASSERT_TRUE(p.position) << c.area.width;
    EXPECT_EQ(*p.position, c.at) << c.area.width;
    EXPECT_DOUBLE_EQ(p.width, c.width) << c.area.width;
    EXPECT_DOUBLE_EQ(p.height, c.height) << c.area.width;
    EXPECT_FALSE(p.maximize_pending);
  }
}

// A window that answers what the test sets and records what is done to it.
struct FakeView : WindowView {
  std::vector<Monitor> screens{{0, 0, 1920, 1080, 1}};
  // The work area differs from the screen by 27 pixels at the top, so a result shows which of the
  // two was used.
  std::vector<Monitor> areas{{0, 27, 1920, 1053, 1}};
  bool positioned = true;
  std::optional<bool> visible = true, minimized = false, fullscreen = false, maximized = false;
  std::optional<double> scale = 1;
  std::optional<std::pair<double, double>> position = std::pair{10.0, 20.0}, size = std::pair{800.0, 600.0};
  // Only calls that change the window are logged, in order; queries leave no trace. The calls do
  // not alter the answers either, so after maximize() a test must set `maximized` itself.
  std::vector<std::string> done;

  std::vector<Monitor> monitors() override { return screens; }
  std::optional<std::size_t> current_monitor() override { return 0; }
  std::optional<std::size_t> primary_monitor() override { return 0; }
  std::optional<Monitor> work_area(std::size_t i) override {
    return i < areas.size() ? std::optional(areas[i]) : std::nullopt;
  }
  bool has_position() override { return positioned; }
  std::optional<bool> is_visible() override { return visible; }
  std::optional<bool> is_minimized() override { return minimized; }
  std::optional<bool> is_fullscreen() override { return fullscreen; }
  std::optional<bool> is_maximized() override { return maximized; }
  std::optional<double> scale_factor() override { return scale; }
  std::optional<std::pair<double, double>> outer_position() override { return position; }
  std::optional<std::pair<double, double>> inner_size() override { return size; }
  void set_outer_position(std::int32_t x, std::int32_t y) override {
    done.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void set_inner_size(double w, double h) override {
    // The cast drops fractions, so the log suits only whole sizes.
    done.push_back("size " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
  }
  void maximize() override { done.push_back("maximize"); }
  void show() override { done.push_back("show"); }
  void focus() override { done.push_back("focus"); }
};

TEST(WindowSampling, RecordsOnlyANormalVisibleWindow) {
  WindowState state(std::nullopt, std::nullopt, false);
  FakeView view;
  view.maximized = true;
  state.sample(view);
  EXPECT_EQ(state.geometry(), std::nullopt);  // maximized first: nothing normal to keep yet
  view.maximized = false;
  view.scale = 2;
  // 1600 by 1200 at scale 2 is recorded as 800 by 600, while the position stays in physical
  // pixels.
  view.size = std::pair{1600.0, 1200.0};
  state.sample(view);
  const Geometry normal{10, 20, 800, 600, false};
  EXPECT_EQ(state.geometry(), normal);
  // Each function spoils one answer, and one bad answer must be enough to keep the earlier
  // geometry.
  for (auto spoil : std::vector<std::function<void()>>{
           [&] { view.visible = false; }, [&] { view.visible.reset(); }, [&] { view.minimized = true; },
           [&] { view.fullscreen = true; }, [&] { view.scale = 0; }, [&] { view.size = std::pair{0.0, 600.0}; },
           [&] { view.position.reset(); }}) {
    FakeView other = view;
    // The position is moved before the spoiling, so a sample wrongly recorded would show as
    // 500,500. Left at 10,20, most cases could pass without proving anything.
    view.position = std::pair{500.0, 500.0};
    spoil();
    state.sample(view);
    EXPECT_EQ(state.geometry(), normal);
    // The copy undoes both the move and the spoiled answer, so the cases do not add up.
    view = other;
  }
  view.maximized = true;
  // The new position must not appear in the result, since a maximized window only gets the mark.
  view.position = std::pair{0.0, 0.0};
  state.sample(view);
  EXPECT_EQ(state.geometry(), (Geometry{10, 20, 800, 600, true}));  // the last normal geometry, marked
  // Without a global position the saved one is kept.
  view.maximized = false;
  view.positioned = false;
  // At scale 2 this is 500 by 500. The size is updated although the view's 0,0 is not, and 10,20
  // carries over.
  view.size = std::pair{1000.0, 1000.0};
  state.sample(view);
  EXPECT_EQ(state.geometry(), (Geometry{10, 20, 500, 500, false}));
}

TEST(WindowSampling, RestoreRevealAndWriteAtClose) {
  TempDir dir;
  dir.write("wexa-window.json", "[300, 200, 1000, 700, true]");
  FakeView view;
  auto state = restore_window(dir.path(), &view, false, kFirst);
  // The window is only moved and sized at this stage; maximizing waits for reveal_window.
  EXPECT_EQ(view.done, (std::vector<std::string>{"move 300,200", "size 1000x700"}));
  view.done.clear();
  view.maximized = true;
  reveal_window(*state, view);
  // The second reveal must not maximize again, since the first one used up the pending mark.
  reveal_window(*state, view);
  EXPECT_EQ(view.done, (std::vector<std::string>{"maximize", "show", "focus", "show", "focus"}));
  // The array form is still there. A write would have replaced it with the object form, so this
  // shows that neither restoring nor revealing writes.
  EXPECT_EQ(read_file(dir / "wexa-window.json"), "[300, 200, 1000, 700, true]");  // moves never write
  state->write();
  // The view reports 10,20 and 800 by 600, but it was sampled while maximized, so the values from
  // the file survive.
  EXPECT_EQ(parse_window_state(read_file(dir / "wexa-window.json")), (Geometry{300, 200, 1000, 700, true}));

  FakeView second;
  // The same file opened as a new window gives its size only, with neither the position nor the
  // maximized state.
  auto again = restore_window(dir.path(), &second, true, kFirst);
  EXPECT_EQ(second.done, (std::vector<std::string>{"size 1000x700"}));
  EXPECT_FALSE(again->take_maximize_pending());

  // No file: the first size, centred in the work area; nothing is written until something was
  // recorded.
  TempDir empty;
  FakeView fresh;
  auto none = restore_window(empty.path(), &fresh, false, kFirst);
  // The height comes from the work area: 27 + (1053 - 860) / 2 is 123.5, rounded to 124.
  EXPECT_EQ(fresh.done, (std::vector<std::string>{"move 280,124", "size 1360x860"}));
  none->write();
  EXPECT_FALSE(std::filesystem::exists(empty / "wexa-window.json"));
  restore_window(std::nullopt, &fresh, false, kFirst)->write();  // no data folder: no file at all
}

TEST(WindowDebounce, SamplesOnceAfterEachQuietBurst) {
  using Got = WindowState::Ticks::Got;
  // Three ticks in a row lead to one sample and the single tick to another. The script must end in
  // Closed, because run_debounce stops only there and front() on an empty deque is undefined.
  std::deque<Got> script{Got::Tick, Got::Tick, Got::Tick, Got::Timeout, Got::Tick, Got::Timeout, Got::Closed};
  std::vector<std::string> seen;
  run_debounce(
      [&](std::optional<std::chrono::milliseconds> limit) {
        // Logging the limit shows which wait is meant: "wait" for the one without a limit, "300"
        // for the quiet period. The final "wait" is answered by Closed, so no sample follows it.
        seen.push_back(limit ? std::to_string(limit->count()) : "wait");
        Got g = script.front();
        script.pop_front();
        return g;
      },
      std::chrono::milliseconds(300), [&] { seen.push_back("sample"); });
  EXPECT_EQ(seen, (std::vector<std::string>{"wait", "300", "300", "300", "sample", "wait", "300", "sample", "wait"}));
}

TEST(WindowDebounce, TheThreadSamplesAfterTicksAndEndsWithTheState) {
  // These are declared outside the block so that they outlive the thread, which uses them until
  // the state is destroyed.
  std::mutex mutex;
  std::condition_variable cv;
  int samples = 0;
  {
    WindowState state(std::nullopt, std::nullopt, false);
    state.start(
        [&] {
          std::lock_guard lock(mutex);
          ++samples;
          cv.notify_all();
        },
        std::chrono::milliseconds(1));
    // The tick is counted even if the new thread is not waiting yet, so nothing here depends on
    // which runs first.
    state.tick();
    // Declared after the state, the lock is released before the state's destructor joins.
    // Otherwise a callback waiting for this mutex would never let the join finish.
    std::unique_lock lock(mutex);
    // The 20 seconds are only an upper bound for a slow machine. The condition also covers a
    // sample taken before the wait began.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return samples >= 1; }));
  }  // joined here: a closed channel ends the thread
  // Reading without the mutex is fine here because the thread has already been joined.
  EXPECT_GE(samples, 1);
}

}  // namespace
}  // namespace wexa
