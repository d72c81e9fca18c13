/*
 * Adds script hashes to a policy text and keeps the list of operations open to the page. The
 * policy is walked directive by directive on a copy, and without a script-src directive it comes
 * back unchanged. The list is matched by exact name, so an operation that is not in it is refused.
 */
#include "context/security_policy.h"

#include <algorithm>

namespace wexa {

std::string policy_with_script_hashes(std::string_view policy, std::span<const std::string_view> hashes) {
  std::string out(policy);
  constexpr std::string_view directive = "script-src";
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find(';', start);
    if (end == std::string::npos) end = out.size();
    std::size_t name = out.find_first_not_of(' ', start);
    // The name must be followed by a space or the directive's end, or "script-src-elem" would
    // match by its first ten characters.
    if (name != std::string::npos && name < end && out.compare(name, directive.size(), directive) == 0 &&
        (name + directive.size() == end || out[name + directive.size()] == ' ')) {
      std::string added;
      for (auto h : hashes) {
        added += ' ';
        added += h;
      }
      // Inserting at `end` puts the hashes before the semicolon: "script-src y; a" becomes
      // "script-src y 'sha256-AAA='; a".
      out.insert(end, added);
      // One directive is enough, since browsers ignore a repeated directive.
      break;
    }
    start = end + 1;
  }
  return out;
}

namespace {

constexpr std::string_view kShellOperations[] = {
    "plugin:app|version",
    "plugin:clipboard|allow_read",
    "plugin:clipboard|pasted_markup",
    "plugin:dialog|open",
    "plugin:http|get",
    "plugin:image|shrink",
    "plugin:process|restart",
    "plugin:updater|check",
    "plugin:webview|set_zoom",
    "plugin:window|close",
    "plugin:window|destroy",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximized",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|set_background_color",
    "plugin:window|set_decorations",
    "plugin:window|set_focus",
    "plugin:window|set_fullscreen",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|toggle_maximize",
    "plugin:window|unmaximize",
};

}  // namespace

std::span<const std::string_view> shell_operations() { return kShellOperations; }

bool is_shell_operation(std::string_view name) {
  return std::find(std::begin(kShellOperations), std::end(kShellOperations), name) != std::end(kShellOperations);
}

}  // namespace wexa
