/*
 * Answers WebKit's requests for the wexa scheme. on_request checks the host, unescapes the path
 * and tries the blob store before the embedded assets, and each outcome, 404s included, leaves
 * through finish, which builds the headers. Response bytes move into a GBytes that frees them when
 * WebKit is done.
 */
#include "hosts/gtk_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "hosts/first_frame_page.h"

namespace wexa {
namespace {

// Borrowed pointers handed to each request; the context owns this struct but not what it points
// to.
struct SchemeState {
  const AssetServer* assets;
  BlobStore* blobs;
  Dispatcher* dispatcher;
};

// The answer's bytes are handed over, not copied: a byte answer may be large.
template <typename Bytes>
GBytes* keep_bytes(Bytes bytes) {
  // The pointer is taken after the move, since a short std::string keeps its characters inside the
  // object itself.
  auto* kept = new Bytes(std::move(bytes));
  return g_bytes_new_with_free_func(kept->data(), kept->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, kept);
}

// Uses up the caller's reference to data, so callers pass a fresh GBytes and do not release it.
void finish(WebKitURISchemeRequest* request, int status, GBytes* data, const std::string& type,
            const std::string& policy) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The page's fetch() sees only what is in these headers, Content-Type included.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  // The response takes ownership of the headers, which is why they are not freed below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* state = static_cast<SchemeState*>(user_data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr || g_strcmp0(g_uri_get_host(uri), "app") != 0) {
    if (uri) g_uri_unref(uri);
    return finish(request, 404, keep_bytes(std::string("Not found\n")), "text/plain", "");
  }
  // Unescaped before any lookup, so "/a%20b" is looked up as "/a b". An invalid escape gives null
  // and leaves the path empty.
  gchar* path = g_uri_unescape_string(g_uri_get_path(uri), nullptr);
  std::string p = path ? path : "";
  g_free(path);
  g_uri_unref(uri);
  if (BlobStore::is_blob_path(p)) {
    // A blob path is settled here: one the store does not hold is a 404 and does not fall through
    // to the assets.
    auto bytes = state->blobs->take(p);
    if (!bytes) return finish(request, 404, keep_bytes(std::string("Not found\n")), "text/plain", "");
    return finish(request, 200, keep_bytes(std::move(*bytes)), "application/octet-stream", "");
  }
  auto served = state->assets->serve(p);
  if (!served) return finish(request, 404, keep_bytes(std::string("Not found\n")), "text/plain", "");
  // On the main thread, where the bridge runs the in-place commands too.
  place_first_frame_answers(*served, *state->dispatcher);
  // finish reads the length from these bytes, so the first-frame answers have to be in place by
  // now.
  finish(request, 200, keep_bytes(std::move(served->bytes)), served->content_type, served->csp);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetServer& assets, BlobStore& blobs,
                         Dispatcher& dispatcher) {
  auto* state = new SchemeState{&assets, &blobs, &dispatcher};
  // The context deletes the state through this callback when it drops the registration.
  webkit_web_context_register_uri_scheme(context, "wexa", on_request, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "wexa");
}

}  // namespace wexa
