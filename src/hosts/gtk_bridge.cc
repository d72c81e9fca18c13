#include "hosts/gtk_bridge.h"

#include <string>

#include "hosts/gtk_scheme.h"
#include "shell/request_line.h"
#include "shell/wire.h"

namespace wexa {
namespace {

constexpr const char* kWorld = "wexa";

// Runs in the isolated world: the page's scripts cannot see or replace these functions, and the
// handler `ipc` exists only here.
constexpr const char* kBridgeScript = R"js((() => {
  'use strict';
  if (location.protocol !== 'wexa:' || location.host !== 'app' || window.top !== window) return;
  const handler = window.webkit.messageHandlers.ipc;
  const origin = location.origin;
  window.addEventListener('message', (e) => {
    if (e.source !== window || e.origin !== origin) return;
    const call = e.data && e.data.wexaCall;
    if (!call || typeof call.id !== 'number' || typeof call.cmd !== 'string') return;
    handler.postMessage(JSON.stringify({ id: call.id, cmd: call.cmd, args: call.args ?? {} }));
  });
  globalThis.__wexaDeliver = (text) => window.postMessage({ wexaText: text }, origin);
})();)js";

}  // namespace

PageBridge::PageBridge(WebKitUserContentManager* content, Dispatcher& dispatcher, ShellPlugins& plugins, App& app,
                       BlobStore& blobs)
    : dispatcher_(dispatcher), plugins_(plugins), app_(app), blobs_(blobs) {
  const gchar* const allow[] = {"wexa://app/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new_for_world(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld,
                                                              allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content, "ipc", kWorld);
}

void PageBridge::attach(WebKitWebView* view) { view_ = view; }
void PageBridge::view_gone() { view_ = nullptr; }

void PageBridge::on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  static_cast<PageBridge*>(self)->handle(text);
  g_free(text);
}

void PageBridge::handle(const std::string& text) {
  RequestLine request = decode_request_line(text);
  // Only a numbered call has a pending promise in the page to answer.
  if (!request.id.is_number()) return;
  json id = request.id;
  if (request.error) return answer(id, fail(*request.error));
  route_call(dispatcher_, plugins_, app_, request.cmd, std::move(request.args), [this, id](Result r) { answer(id, std::move(r)); });
}

void PageBridge::answer(const json& id, Result result) {
  if (result && is_raw_bytes(*result)) {
    // Kept now, fetched by the page once it reads the reply.
    std::vector<std::uint8_t> bytes = std::move(static_cast<std::vector<std::uint8_t>&>(result->get_binary()));
    ordered_json reply = {{"id", id}, {"blob", blobs_.put(std::move(bytes))}};
    return deliver(ordered_json{{"wexaReply", std::move(reply)}}.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  }
  // The value is written into the message's text once, without a copy of it in a message object.
  const std::string prefix = R"({"wexaReply":{"id":)" + id.dump(-1, ' ', false, json::error_handler_t::replace) + ",";
  deliver(answer_object(prefix, result) + "}");
}

void PageBridge::emit(std::string_view event, const ordered_json& payload) {
  deliver(ordered_json{{"wexaEvent", {{"event", event}, {"payload", payload}}}}.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void PageBridge::deliver(const std::string& message) {
  struct Job {
    PageBridge* self;
    std::string script;
  };
  // The message goes as one string that the page parses as JSON: a megabyte listing is read far
  // faster so than as a script's literal, and crosses to the page's world as a plain copy.
  auto* job = new Job{this, "__wexaDeliver(" + ordered_json(message).dump(-1, ' ', false, ordered_json::error_handler_t::replace) + ")"};
  // Answers come from worker threads too; the view is touched only on the main thread.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* j = static_cast<Job*>(p);
        if (WebKitWebView* view = j->self->view_.load())
          webkit_web_view_evaluate_javascript(view, j->script.data(), static_cast<gssize>(j->script.size()),
                                              kWorld, nullptr, nullptr, nullptr, nullptr);
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer p) { delete static_cast<Job*>(p); });
}

}  // namespace wexa
