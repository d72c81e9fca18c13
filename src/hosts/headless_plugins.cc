#include "hosts/headless_plugins.h"

#include "hosts/image_shrink.h"
#include "hosts/picked_folder.h"
#include "hosts/web_get.h"

namespace wexa {

HeadlessPlugins::HeadlessPlugins(std::vector<std::string> picks)
    : picks_(picks.begin(), picks.end()), has_picks_(!picks.empty()) {}

bool HeadlessPlugins::call(std::string_view name, const json& args, App&, const Dispatcher::Reply& reply) {
  if (name == "plugin:dialog|open") {
    std::string pick;
    {
      std::lock_guard lock(mutex_);
      // A silent cancel would leave the user clicking a button that does nothing.
      if (!has_picks_) {
        reply(std::unexpected(std::string(kNoFolderDialog)));
        return true;
      }
      if (picks_.empty()) {
        reply(nullptr);  // the user cancelled
        return true;
      }
      pick = picks_.front();
      picks_.pop_front();
    }
    allow_picked_path(pick);
    // Read without json::value, which throws on a "multiple" that is not a boolean.
    const json* options = args.contains("options") && args["options"].is_object() ? &args["options"] : nullptr;
    bool multiple = options && options->contains("multiple") && (*options)["multiple"].is_boolean() &&
                    (*options)["multiple"].get<bool>();
    reply(multiple ? json::array({pick}) : json(pick));
    return true;
  }
  // The browser asks the user itself before a page reads the clipboard.
  if (name == "plugin:clipboard|allow_read") {
    reply(nullptr);
    return true;
  }
  // The browser's paste event carries the markup as it was copied.
  if (name == "plugin:clipboard|pasted_markup") {
    reply(nullptr);
    return true;
  }
  if (name == "plugin:http|get") {
    answer_web_get(args, reply);
    return true;
  }
  if (name == "plugin:image|shrink") {
    answer_image_shrink(args, reply);
    return true;
  }
  if (name == "plugin:updater|check") {
    answer_updater_check(reply);
    return true;
  }
  if (name == "plugin:app|version") {
    reply(WEXA_VERSION);
    return true;
  }
  if (name == "plugin:window|is_maximized" || name == "plugin:window|is_fullscreen") {
    reply(false);
    return true;
  }
  // There is no window to act on; the operations succeed so the UI runs as it does in the app.
  if (name.starts_with("plugin:window|") || name.starts_with("plugin:webview|") ||
      name == "plugin:process|restart") {
    reply(nullptr);
    return true;
  }
  return false;
}

}  // namespace wexa
