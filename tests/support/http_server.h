#pragma once
// The one loopback HTTP server of the tests: scripted routes, a log of every request, and
// routes that hold a request open without ever answering. It listens on 127.0.0.1 only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    /// Sent in chunks, without a Content-Length. An empty content_type sends an empty Content-Type.
    bool chunked = false;
    /// Sends this Content-Length, then holds the connection without a body byte until the stop.
    std::optional<std::uint64_t> declared_length;
  };
  using Handler = std::function<Reply(const Request&)>;

  enum class Transport { Http, Https };

  /// Starts listening on a free port of 127.0.0.1; requests to no route answer 404. Https
  /// serves a certificate made at start for 127.0.0.1 and localhost (see ca_file).
  explicit HttpServer(Transport transport = Transport::Http);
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
  /// "http://127.0.0.1:<port>" (or https) followed by `path`.
  std::string url(std::string_view path = "/") const;
  /// The Https server's certificate in PEM, for the client to trust; "" for Http.
  std::string ca_file() const;
  /// Every request so far, in the order they arrived (held ones included).
  std::vector<Request> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wexa::testing
