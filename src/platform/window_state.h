#pragma once
// Where the main window was, how large, and whether maximized, kept from one run to the next in
// wexa-window.json: the file, the placement at start, the sampling of the live window and the
// quiet period after moves and resizes. The host supplies the window through WindowView.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wexa {

/// One saved geometry: the outer frame's top-left corner in physical pixels of the virtual
/// desktop, the inner (client) size in logical pixels, and whether the window was maximized
/// (then the rest is the last normal geometry).
struct Geometry {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool maximized = false;
  bool operator==(const Geometry&) const = default;
};

/// The geometry of a wexa-window.json text: leading U+FEFF characters and surrounding white
/// space ignored; an object with exactly one each of x, y, width, height and maximized (other
/// keys ignored) or an array of those five in that order. None for any other shape, for x or y
/// not finite or not below 1,000,000 in size, or for a width or height not finite, not below
/// 1,000,000 or under 100.
std::optional<Geometry> parse_window_state(std::string_view text);

/// The geometry saved in `file`; none when it is missing, unreadable, not UTF-8 or invalid.
std::optional<Geometry> read_window_state(const std::filesystem::path& file);

/// The file's bytes: two-space indented keys in the order x, y, width, height, maximized, numbers
/// in their shortest form with ".0" on whole ones, and a line feed at the end.
std::string window_state_text(const Geometry& geometry);

/// One monitor in physical pixels, with its scale factor.
struct Monitor {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double scale = 1;
};

/// What to do to the hidden window at start.
struct Placement {
  struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
  };
  std::optional<Point> position;  // outer position, physical pixels; none: the system's choice
  double width = 0;               // inner size, logical pixels
  double height = 0;
  bool maximize_pending = false;
};

/// The placement of a saved geometry. Unless `new_window`, the position is restored on the
/// first monitor (in the order given) that holds one of three points on the line 12 pixels
/// below the top edge: 32 pixels in from either end and its middle. The size is at most that
/// monitor's (else the `current` monitor's, else the `primary` one's, else as saved), in
/// logical pixels. A new window never starts maximized.
Placement place_window(const Geometry& saved, const std::vector<Monitor>& monitors,
                       std::optional<std::size_t> current, std::optional<std::size_t> primary, bool new_window);

/// The inner size a window takes when nothing was saved, and the least it may ever be (logical
/// pixels).
struct FirstSize {
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
};

/// The placement of a window with no saved geometry on the monitor whose work area (the monitor
/// less panels and docks, physical pixels, with the monitor's scale) is given: the first size
/// clamped to the work area but never below the least size, centred in the work area.
Placement place_first_window(const FirstSize& first, const Monitor& work_area);

/// The window as the window state sees it. Queries answer none when the system cannot say.
class WindowView {
 public:
  virtual ~WindowView() = default;
  virtual std::vector<Monitor> monitors() = 0;
  /// Indexes into monitors().
  virtual std::optional<std::size_t> current_monitor() = 0;
  virtual std::optional<std::size_t> primary_monitor() = 0;
  /// The monitor's work area in physical pixels, with its scale factor.
  virtual std::optional<Monitor> work_area(std::size_t monitor) = 0;
  /// False where the system has no global window position (Wayland): none is set or recorded.
  virtual bool has_position() = 0;
  virtual std::optional<bool> is_visible() = 0;
  virtual std::optional<bool> is_minimized() = 0;
  virtual std::optional<bool> is_fullscreen() = 0;
  virtual std::optional<bool> is_maximized() = 0;
  virtual std::optional<double> scale_factor() = 0;
  /// Physical pixels.
  virtual std::optional<std::pair<double, double>> outer_position() = 0;
  virtual std::optional<std::pair<double, double>> inner_size() = 0;
  virtual void set_outer_position(std::int32_t x, std::int32_t y) = 0;
  /// Logical pixels.
  virtual void set_inner_size(double width, double height) = 0;
  virtual void maximize() = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
};

/// True when an argument is exactly `--new-window`: a second window, placed by the system.
bool has_new_window_flag(const std::vector<std::string>& args);

/// The saved state of the one main window, and the thread that samples it once moves and
/// resizes have been quiet for a while. The file is written only by write(): at close and exit.
class WindowState {
 public:
  WindowState(std::optional<std::filesystem::path> file, std::optional<Geometry> saved, bool maximize_pending);
  ~WindowState();
  WindowState(const WindowState&) = delete;
  WindowState& operator=(const WindowState&) = delete;

  /// Records the window's geometry: nothing while it is hidden, minimized or full screen;
  /// only the maximized mark while maximized (the normal geometry stays); otherwise its
  /// position, size and maximized false.
  void sample(WindowView& view);
  /// Writes the recorded geometry to the file, when there is both; failures are ignored (the
  /// old file stays whole).
  void write() const;
  std::optional<Geometry> geometry() const;
  /// True once: the saved state was maximized and nobody has maximized the window since.
  bool take_maximize_pending();

  /// One move or resize.
  void tick();
  /// Starts the thread: after each burst of ticks, once `quiet` has passed without one,
  /// `on_quiet` runs on that thread (the host hands the sampling to its window's thread).
  void start(std::function<void()> on_quiet, std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

  /// The ticks' channel, open until the state goes.
  class Ticks {
   public:
    enum class Got { Tick, Timeout, Closed };
    void send();
    void close();
    /// Waits for a tick, without limit when `limit` is none.
    Got receive(std::optional<std::chrono::milliseconds> limit);

   private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::size_t pending_ = 0;
    bool closed_ = false;
  };

 private:
  const std::optional<std::filesystem::path> file_;
  mutable std::mutex geometry_mutex_;
  std::optional<Geometry> geometry_;
  std::atomic<bool> maximize_pending_;
  Ticks ticks_;
  std::thread thread_;
};

/// The debounce: wait for a tick; then wait until `quiet` passes without one, each tick
/// starting the wait again; then `on_quiet`. Ends when the channel closes.
void run_debounce(const std::function<WindowState::Ticks::Got(std::optional<std::chrono::milliseconds>)>& receive,
                  std::chrono::milliseconds quiet, const std::function<void()>& on_quiet);

/// Placement at start and the state of the run: reads `data_dir`/wexa-window.json. A saved
/// geometry is placed by place_window(); without one the window takes `first` on the monitor it
/// opens on (its own, else the primary, else the first listed), by place_first_window(). Unless
/// `new_window`, a saved maximized state waits for reveal().
std::unique_ptr<WindowState> restore_window(const std::optional<std::filesystem::path>& data_dir, WindowView* view,
                                            bool new_window, const FirstSize& first);

/// reveal_window: the pending maximize (once), show, focus, and a fresh sample.
void reveal_window(WindowState& state, WindowView& view);

}  // namespace wexa
