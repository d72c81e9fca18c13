/*
 * Runs an httplib server on a thread of its own and answers from a route table that tests may
 * change meanwhile. A catch-all per registered HTTP method leads to serve, which logs the request,
 * looks up its method and path, and turns the Reply into a plain, chunked or stalled response. One
 * mutex guards the table, the log and the stop flag. Held requests sleep until the destructor
 * raises that flag.
 */
#include "tests/support/http_server.h"

#include <strings.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

namespace wexa::testing {

struct HttpServer::State {
  std::unique_ptr<TempDir> cert_dir;  // Https only
  TestCertificate cert;
  std::unique_ptr<httplib::Server> owned;
  // Must stay declared after owned, because members are initialized in declaration order and this
  // binds to what owned points at.
  httplib::Server& server = *owned;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable released;
  bool stopping = false;
  std::map<std::pair<std::string, std::string>, Handler> routes;  // (method, path)
  std::vector<Request> log;

  void serve(const httplib::Request& in, httplib::Response& out) {
    Request req{in.method, in.path, in.target, in.body, {}};
    for (const auto& [k, v] : in.headers) req.headers.emplace_back(k, v);
    Handler handler;
    {
      std::unique_lock lock(mutex);
      // Logged before the lookup, so a request that is held or finds no route is recorded too.
      log.push_back(req);
      auto it = routes.find({in.method, in.path});
      if (it == routes.end() && in.method == "HEAD") it = routes.find({"GET", in.path});
      // Copied so that it can run without the mutex: the handler of a held route locks the same
      // mutex, which is not recursive.
      if (it != routes.end()) handler = it->second;
    }
    if (!handler) {
      out.status = 404;
      out.set_content("no route", "text/plain");
      return;
    }
    Reply reply = handler(req);
    out.status = reply.status;
    for (const auto& [k, v] : reply.headers) out.set_header(k, v);
    if (reply.declared_length) {
      // Writes no byte: the provider sleeps until the stop, and its false then ends the response
      // short of the declared length.
      out.set_content_provider(*reply.declared_length, reply.content_type, [this](std::size_t, std::size_t, httplib::DataSink&) {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return stopping; });
        return false;
      });
    } else if (reply.chunked) {
      out.set_chunked_content_provider(reply.content_type, [body = std::move(reply.body)](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        // At most 65536 bytes go out per call: a body of 100000 bytes leaves as 65536, then 34464,
        // and the call at offset 100000 ends it.
        return sink.write(body.data() + offset, std::min<std::size_t>(body.size() - offset, 1 << 16));
      });
    } else {
      out.set_content(reply.body, reply.content_type);
    }
    // The library adds text/plain to a body without a type; an empty value means none as well.
    if (reply.content_type.empty()) {
      out.headers.erase("Content-Type");
      out.headers.emplace("Content-Type", "");
    }
  }
  State() : owned(std::make_unique<httplib::Server>()) {}
  explicit State(std::unique_ptr<TempDir> dir)
      : cert_dir(std::move(dir)),
        cert(make_test_certificate(cert_dir->path())),
        owned(std::make_unique<httplib::SSLServer>(cert.cert_file.c_str(), cert.key_file.c_str())) {}
};

std::string HttpServer::Request::header(std::string_view name) const {
  // Without the length check, strncasecmp would take "Location-X" for "Location", as it compares
  // name.size() characters only.
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), name.size()) == 0) return v;
  return "";
}

HttpServer::HttpServer(Transport transport)
    : state_(transport == Transport::Https ? std::make_unique<State>(std::make_unique<TempDir>())
                                           : std::make_unique<State>()) {
  auto serve = [s = state_.get()](const httplib::Request& in, httplib::Response& out) { s->serve(in, out); };
  state_->server.Get(".*", serve);
  state_->server.Post(".*", serve);
  state_->server.Put(".*", serve);
  state_->server.Patch(".*", serve);
  state_->server.Delete(".*", serve);
  state_->server.Options(".*", serve);
  // Bound before the thread starts, so the port is known when the constructor returns and a
  // failure throws with no thread to join.
  state_->port = state_->server.bind_to_any_port("127.0.0.1");
  if (state_->port <= 0) throw std::runtime_error("the test HTTP server could not bind to 127.0.0.1");
  state_->thread = std::thread([s = state_.get()] { s->server.listen_after_bind(); });
  // stop() does nothing before the accept loop runs: a server dropped at once would never end.
  for (int i = 0; i < 5000 && !state_->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the lock so that no waiter can test it and then miss the notification. It has to
    // precede the join, since a held worker would keep the server from ending.
    state_->stopping = true;
  }
  state_->released.notify_all();
  state_->server.stop();
  state_->thread.join();
}

void HttpServer::route(std::string method, std::string path, Reply reply) {
  route(std::move(method), std::move(path), [reply](const Request&) { return reply; });
}

void HttpServer::route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(state_->mutex);
  // Replaces an earlier route for the same pair; a request already being handled keeps the copy it
  // took.
  state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void HttpServer::hold(std::string method, std::string path) {
  route(std::move(method), std::move(path), [s = state_.get()](const Request&) {
    std::unique_lock lock(s->mutex);
    s->released.wait(lock, [s] { return s->stopping; });
    return Reply{503, "stopped"};
  });
}

int HttpServer::port() const { return state_->port; }

std::string HttpServer::url(std::string_view path) const {
  return (state_->cert_dir ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(state_->port) +
         std::string(path);
}

std::string HttpServer::ca_file() const { return state_->cert_dir ? state_->cert.cert_file.string() : ""; }

std::vector<HttpServer::Request> HttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

}  // namespace wexa::testing
