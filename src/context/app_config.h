#pragma once
// The fixed description of the program: identity and its one window.
#include <cstdint>
#include <string_view>

namespace wexa {

struct AppIdentity {
  std::string_view product_name = "Wexa";  // also the window title and the page title
  std::string_view package_name = "wexa";
  std::string_view version = "0.1.33";
  std::string_view identifier = "dev.wexa.app";
  std::string_view description = "A lean, native markdown workspace and CMS for Astro sites";
  std::string_view authors = "The Wexa authors";
};

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = "Wexa";
  std::string_view page = "index.html";
  int width = 1360;  // inner size, logical pixels
  int height = 860;
  int min_width = 760;
  int min_height = 520;
  bool visible = false;      // the UI reveals it after its first render
  bool decorations = false;  // the UI draws its own title bar
  bool resizable = true;
  bool zoom_hotkeys = false;  // the page zooms only through the UI's own zoom commands
  bool file_drops = true;     // dropped files reach the UI as paths
  Rgba background{20, 20, 20, 255};  // #141414, the page background of the default palette
};

struct AppConfig {
  AppIdentity identity;
  WindowConfig window;
};

/// The configuration compiled into the program.
const AppConfig& app_config();

}  // namespace wexa
