#pragma once
// The one loopback HTTP server of the tests: scripted routes, a log of every request, and
// routes that hold a request open without ever answering. It listens on 127.0.0.1 only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wexa::testing {

class HttpServer {
 public:
  struct Request {
    std::string method;
    std::string path;    // decoded, without the query
    std::string target;  // as sent: path and query
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    /// The first value of header `name` (any case), or "".
    std::string header(std::string_view name) const;
  };
  struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;  // Location for redirects
  };
  using Handler = std::function<Reply(const Request&)>;

  /// Starts listening on a free port of 127.0.0.1; requests to no route answer 404.
  HttpServer();
  /// Releases held requests and stops.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// Answers `method` (GET also serves HEAD) on `path` with `reply`, or with what `handler` says.
  void route(std::string method, std::string path, Reply reply);
  void route(std::string method, std::string path, Handler handler);
  /// Reads such requests and never answers: the socket stays open until the server stops.
  void hold(std::string method, std::string path);

  int port() const;
  /// "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;
  /// Every request so far, in the order they arrived (held ones included).
  std::vector<Request> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wexa::testing
