/*
 * Turns saved window geometry into text and back, decides where a window goes at start, and tracks
 * its live geometry during the run. restore_window reads the file, sizes and places the window,
 * and returns a WindowState seeded with what was read; reveal_window then shows the window and
 * takes the first sample. Later ticks are counted in Ticks and drained by a background thread
 * through run_debounce, whose callback is expected to lead back to sample. The recorded geometry
 * and the tick count are each shared between threads under their own mutex. Nothing reaches the
 * disk until write is called.
 */
#include "platform/window_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "shell/atomic_write.h"
#include "shell/file_read.h"
#include "shell/number_text.h"
#include "shell/text_helpers.h"
#include "shell/json_limits.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

using json = nlohmann::json;
constexpr std::string_view kFileName = "wexa-window.json";
constexpr double kLargest = 1'000'000;
constexpr double kSmallestSide = 100;
// Far more than the few numbers the file holds: anything larger is not ours.
constexpr std::size_t kLargestFile = 1 << 20;

// The bound is strict on both sides of zero: 999,999.5 passes, while 1,000,000 does not.
bool valid_position(double v) { return std::isfinite(v) && std::fabs(v) < kLargest; }
bool valid_side(double v) { return valid_position(v) && v >= kSmallestSide; }

// The limits are tested before the cast because converting a double outside the int32 range is
// undefined. 100.5 becomes 101 and -0.5 becomes -1.
std::int32_t to_pixel(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (r >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// The right and bottom edges are left out, so x = 1920 between two adjoining monitors belongs only
// to the one that starts there.
bool holds(const Monitor& m, double px, double py) {
  return m.x <= px && px < m.x + m.width && m.y <= py && py < m.y + m.height;
}

// The smaller of the saved side and the monitor's, the saved one when they cannot be compared.
double clamp_side(double saved, double limit) { return limit < saved ? limit : saved; }

}  // namespace

std::optional<Geometry> parse_window_state(std::string_view text) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  // The reader keeps the last of a repeated key; a file naming one twice is not ours.
  bool repeated = false;
  std::set<std::string> top_keys;
  json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    // Keys of the outermost object arrive at depth 1. A key repeated inside a nested value is
    // deeper and does not count.
    if (event == json::parse_event_t::key && depth == 1 && !top_keys.insert(parsed.get<std::string>()).second)
      repeated = true;
    // Returning false would make the parser drop the value, so the callback only observes.
    return true;
  };
  json value = parse_json_or_discarded(text, watch);
  if (value.is_discarded() || repeated) return std::nullopt;

  const json *x, *y, *w, *h, *m;
  if (value.is_object()) {
    // All five keys are checked first because [] on a non-const json object inserts a null for a
    // missing key.
    for (const char* key : {"x", "y", "width", "height", "maximized"})
      if (!value.contains(key)) return std::nullopt;
    x = &value["x"], y = &value["y"], w = &value["width"], h = &value["height"], m = &value["maximized"];
  } else if (value.is_array() && value.size() == 5) {
    x = &value[0], y = &value[1], w = &value[2], h = &value[3], m = &value[4];
  } else {
    return std::nullopt;
  }
  // The types are checked before get, which throws when, say, a string is asked for as a double.
  for (const json* n : {x, y, w, h})
    if (!n->is_number()) return std::nullopt;
  if (!m->is_boolean()) return std::nullopt;
  Geometry g{x->get<double>(), y->get<double>(), w->get<double>(), h->get<double>(), m->get<bool>()};
  if (!valid_position(g.x) || !valid_position(g.y) || !valid_side(g.width) || !valid_side(g.height))
    return std::nullopt;
  return g;
}

std::optional<Geometry> read_window_state(const std::filesystem::path& file) {
  auto text = read_regular_file(file, kLargestFile);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return parse_window_state(*text);
}

std::string window_state_text(const Geometry& g) {
  // The text is joined by hand because a plain json object sorts its keys and would put height
  // first.
  auto number = [](double v) { return number_text(json(v)); };
  return "{\n  \"x\": " + number(g.x) + ",\n  \"y\": " + number(g.y) + ",\n  \"width\": " + number(g.width) +
         ",\n  \"height\": " + number(g.height) + ",\n  \"maximized\": " + (g.maximized ? "true" : "false") + "\n}\n";
}

Placement place_window(const Geometry& saved, const std::vector<Monitor>& monitors,
                       std::optional<std::size_t> current, std::optional<std::size_t> primary, bool new_window) {
  Placement out;
  std::optional<std::size_t> on;
  if (!new_window) {
    for (std::size_t i = 0; i < monitors.size() && !on; ++i) {
      const auto& m = monitors[i];
      const double py = saved.y + 12;
      // The saved width is logical but x is physical, so each candidate monitor is tried with its
      // own scale. A window at x 2000, 1500 wide, on a scale 2 monitor spans 3000 pixels, which
      // puts the points at 2032, 3500 and 4968.
      const double outer_width = saved.width * m.scale;
      for (double px : {saved.x + 32, saved.x + outer_width * 0.5, saved.x + outer_width - 32})
        if (holds(m, px, py)) on = i;
    }
    if (on) out.position = Placement::Point{to_pixel(saved.x), to_pixel(saved.y)};
  }
  // Where the window now stands decides its largest size.
  std::optional<std::size_t> sizing = on ? on : current;
  // An index past the list counts as no answer. The primary index gets the same test below, so an
  // empty list leaves the saved size alone.
  if (!sizing || *sizing >= monitors.size()) sizing = primary;
  out.width = saved.width;
  out.height = saved.height;
  if (sizing && *sizing < monitors.size()) {
    const auto& m = monitors[*sizing];
    // Dividing by the scale gives the monitor's logical side: 2560 at scale 2 allows 1280. A zero
    // scale gives infinity or NaN, and clamp_side then keeps the saved side.
    out.width = clamp_side(saved.width, m.width / m.scale);
    out.height = clamp_side(saved.height, m.height / m.scale);
  }
  out.maximize_pending = saved.maximized && !new_window;
  return out;
}

Placement place_first_window(const FirstSize& first, const Monitor& work_area) {
  // Zero, negative and NaN scales all fail this test and count as 1.
  const double scale = work_area.scale > 0 ? work_area.scale : 1;
  // The least size wins over a smaller screen: below it the layout does not fit at all.
  const double width = std::max(first.min_width, clamp_side(first.width, work_area.width / scale));
  const double height = std::max(first.min_height, clamp_side(first.height, work_area.height / scale));
  Placement out;
  out.width = width;
  out.height = height;
  // The logical size is scaled back to physical pixels before centring. An area 1053 high starting
  // at y 27 puts an 860 high window at 27 + 96.5, rounded to 124. A window larger than the area
  // gets a negative offset and overhangs equally on both sides.
  out.position = Placement::Point{to_pixel(work_area.x + (work_area.width - width * scale) / 2),
                                  to_pixel(work_area.y + (work_area.height - height * scale) / 2)};
  return out;
}

bool has_new_window_flag(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--new-window") return true;
  return false;
}

void WindowState::Ticks::send() {
  {
    // Changing the count under the lock keeps a receiver from missing it between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  cv_.notify_one();
}

void WindowState::Ticks::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  cv_.notify_all();
}

WindowState::Ticks::Got WindowState::Ticks::receive(std::optional<std::chrono::milliseconds> limit) {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so a tick sent while nobody was waiting is still
  // received, and a spurious wake-up is not taken for one.
  auto ready = [&] { return pending_ > 0 || closed_; };
  if (limit) {
    if (!cv_.wait_for(lock, *limit, ready)) return Got::Timeout;
  } else {
    cv_.wait(lock, ready);
  }
  // Ticks still pending are handed out before the close: two ticks and a close give Tick, Tick,
  // Closed, and Closed from then on.
  if (pending_ > 0) {
    --pending_;
    return Got::Tick;
  }
  return Got::Closed;
}

void run_debounce(const std::function<WindowState::Ticks::Got(std::optional<std::chrono::milliseconds>)>& receive,
                  std::chrono::milliseconds quiet, const std::function<void()>& on_quiet) {
  using Got = WindowState::Ticks::Got;
  // The outer wait has no limit, so an idle window costs no wake-ups. With a quiet time of 300 ms,
  // ticks at 0, 100 and 250 ms lead to one call at about 550 ms.
  for (;;) {
    if (receive(std::nullopt) == Got::Closed) return;
    for (;;) {
      Got got = receive(quiet);
      // A close in the middle of a burst ends the loop without a last on_quiet.
      if (got == Got::Closed) return;
      if (got == Got::Timeout) break;
    }
    on_quiet();
  }
}

WindowState::WindowState(std::optional<std::filesystem::path> file, std::optional<Geometry> saved,
                         bool maximize_pending)
    : file_(std::move(file)), geometry_(saved), maximize_pending_(maximize_pending) {}

WindowState::~WindowState() {
  // The close must come before the join, since the thread may be asleep without a limit. A running
  // on_quiet is waited for, so it must not itself wait for the destroying thread.
  ticks_.close();
  if (thread_.joinable()) thread_.join();
}

void WindowState::sample(WindowView& view) {
  // Each query that fails, or says the window shows no normal geometry, keeps the last one.
  auto visible = view.is_visible();
  if (!visible || !*visible) return;
  auto minimized = view.is_minimized();
  if (!minimized || *minimized) return;
  auto fullscreen = view.is_fullscreen();
  if (!fullscreen || *fullscreen) return;
  if (auto maximized = view.is_maximized(); maximized && *maximized) {
    std::lock_guard lock(geometry_mutex_);
    if (geometry_) geometry_->maximized = true;
    return;
  }
  auto scale = view.scale_factor();
  auto size = view.inner_size();
  // Writing the test as !(scale > 0) also turns away NaN before the division below.
  if (!scale || !(*scale > 0) || !size || size->first == 0 || size->second == 0) return;
  Geometry next{0, 0, size->first / *scale, size->second / *scale, false};
  if (view.has_position()) {
    auto position = view.outer_position();
    if (!position) return;
    next.x = position->first;
    next.y = position->second;
  }
  // One lock covers both reading the old position and replacing the geometry. The window queries
  // above run without it.
  std::lock_guard lock(geometry_mutex_);
  // Without a global position (Wayland) the saved one is kept for the next run on X11.
  if (!view.has_position() && geometry_) {
    next.x = geometry_->x;
    next.y = geometry_->y;
  }
  geometry_ = next;
}

void WindowState::write() const {
  if (!file_) return;
  // geometry() returns a copy, so the mutex is not held during the disk write.
  auto g = geometry();
  if (!g) return;
  (void)write_file_atomic(*file_, window_state_text(*g));
}

std::optional<Geometry> WindowState::geometry() const {
  std::lock_guard lock(geometry_mutex_);
  return geometry_;
}

// Reading and clearing are one atomic step, so two callers cannot both get true.
bool WindowState::take_maximize_pending() { return maximize_pending_.exchange(false); }

void WindowState::tick() { ticks_.send(); }

void WindowState::start(std::function<void()> on_quiet, std::chrono::milliseconds quiet) {
  // A second start is ignored and its callback dropped. The thread uses this object's members,
  // which is why the destructor joins it.
  if (thread_.joinable()) return;
  thread_ = std::thread([this, on_quiet = std::move(on_quiet), quiet] {
    run_debounce([this](auto limit) { return ticks_.receive(limit); }, quiet, on_quiet);
  });
}

std::unique_ptr<WindowState> restore_window(const std::optional<std::filesystem::path>& data_dir, WindowView* view,
                                            bool new_window, const FirstSize& first) {
  std::optional<std::filesystem::path> file;
  std::optional<Geometry> saved;
  if (data_dir) {
    file = *data_dir / kFileName;
    saved = read_window_state(*file);
  }
  bool pending = false;
  if (saved && view != nullptr) {
    auto monitors = view->monitors();
    // Where there is no global position the system places the window.
    auto placement = place_window(*saved, monitors, view->current_monitor(), view->primary_monitor(),
                                  new_window || !view->has_position());
    if (placement.position) view->set_outer_position(placement.position->x, placement.position->y);
    view->set_inner_size(placement.width, placement.height);
    // This is taken from the saved state, not from the placement: place_window was told "new
    // window" wherever there is no global position, which would lose the maximized state there.
    pending = saved->maximized && !new_window;
  } else if (view != nullptr) {
    // The configured size is for a large screen; on a small one it would put the title bar's
    // buttons and the status bar out of reach.
    auto monitors = view->monitors();
    std::optional<std::size_t> on = view->current_monitor();
    if (!on || *on >= monitors.size()) on = view->primary_monitor();
    if ((!on || *on >= monitors.size()) && !monitors.empty()) on = 0;
    if (on && *on < monitors.size()) {
      // An unknown or empty work area falls back to the whole monitor.
      Monitor area = view->work_area(*on).value_or(monitors[*on]);
      if (!(area.width > 0 && area.height > 0)) area = monitors[*on];
      auto placement = place_first_window(first, area);
      if (placement.position && !new_window && view->has_position())
        view->set_outer_position(placement.position->x, placement.position->y);
      view->set_inner_size(placement.width, placement.height);
    }
  }
  // The saved geometry seeds the state, so a run that samples nothing writes the same values back.
  return std::make_unique<WindowState>(std::move(file), saved, pending);
}

void reveal_window(WindowState& state, WindowView& view) {
  if (state.take_maximize_pending()) view.maximize();
  view.show();
  view.focus();
  // The sample comes last because sample records nothing while the window is hidden.
  state.sample(view);
}

}  // namespace wexa
