#pragma once
// The road between the desktop page and the core. A bridge script runs in an isolated script
// world of the top frame of wexa://app pages only; the page posts {wexaCall:{id,cmd,args}} to
// its own window, the bridge forwards what comes from that window and origin, and answers come
// back as {wexaReply:{id,ok|err|blob}} and events as {wexaEvent:{event,payload}}. Frames, other
// origins and the page's own script world cannot reach the message handler at all.
#include <atomic>
#include <string_view>

#include <webkit2/webkit2.h>

#include "hosts/gtk_blobs.h"
#include "hosts/shell_plugins.h"

namespace wexa {

class PageBridge {
 public:
  PageBridge(WebKitUserContentManager* content, Dispatcher& dispatcher, ShellPlugins& plugins, App& app,
             BlobStore& blobs);

  /// The view whose page gets the answers; until then and after view_gone() they are dropped.
  void attach(WebKitWebView* view);
  void view_gone();

  /// Sends an event to the page; safe from any thread.
  void emit(std::string_view event, const ordered_json& payload);

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  void handle(const std::string& text);
  void deliver(const std::string& message);  // a JSON text, delivered on the GTK main thread
  void answer(const json& id, Result result);

  Dispatcher& dispatcher_;
  ShellPlugins& plugins_;
  App& app_;
  BlobStore& blobs_;
  // Read by answers on their way in; null once the window is gone.
  std::atomic<WebKitWebView*> view_ = nullptr;
};

}  // namespace wexa
