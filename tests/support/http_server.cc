#include "tests/support/http_server.h"

#include <strings.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace wexa::testing {

struct HttpServer::State {
  httplib::Server server;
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
      log.push_back(req);
      auto it = routes.find({in.method, in.path});
      if (it == routes.end() && in.method == "HEAD") it = routes.find({"GET", in.path});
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
    out.set_content(reply.body, reply.content_type);
  }
};

std::string HttpServer::Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), name.size()) == 0) return v;
  return "";
}

HttpServer::HttpServer() : state_(std::make_unique<State>()) {
  auto serve = [s = state_.get()](const httplib::Request& in, httplib::Response& out) { s->serve(in, out); };
  state_->server.Get(".*", serve);
  state_->server.Post(".*", serve);
  state_->server.Put(".*", serve);
  state_->server.Patch(".*", serve);
  state_->server.Delete(".*", serve);
  state_->server.Options(".*", serve);
  state_->port = state_->server.bind_to_any_port("127.0.0.1");
  if (state_->port <= 0) throw std::runtime_error("the test HTTP server could not bind to 127.0.0.1");
  state_->thread = std::thread([s = state_.get()] { s->server.listen_after_bind(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(state_->mutex);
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
  return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

std::vector<HttpServer::Request> HttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

}  // namespace wexa::testing
