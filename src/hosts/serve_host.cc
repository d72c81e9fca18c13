#include "hosts/serve_host.h"

#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "hosts/event_hub.h"
#include "hosts/first_frame_page.h"
#include "shell/json_limits.h"
#include "shell/request_line.h"
#include "shell/wire.h"
#include "site/dev_server/dev_server.h"

namespace wexa {
namespace {

std::string new_token() {
  unsigned char raw[16];
  std::size_t got = 0;
  while (got < sizeof raw) {
    ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string token;
  for (unsigned char b : raw) token += fmt::format("{:02x}", b);
  return token;
}

void forbid(httplib::Response& res) {
  res.status = 403;
  res.set_content("Forbidden\n", "text/plain");
}

// Sends `bytes` as they are. The library would otherwise compress every text answer with brotli
// at its default quality on each request: seconds for the main script, and nothing saved on
// loopback. It never compresses an answer whose length is given up front.
void send_as_is(httplib::Response& res, std::string bytes, const std::string& type) {
  auto body = std::make_shared<const std::string>(std::move(bytes));
  res.set_content_provider(body->size(), type, [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    return sink.write(body->data() + offset, length);
  });
}

// The pages carry the first frame's answers and are asked for afresh. The assets are the
// program's own and never change while it runs, and every address holds this run's token: kept,
// they (and the code the browser compiled from them) cannot outlive the run they came from, and a
// suite that opens page after page spares the bundle's compiling on each.
std::string cache_policy(const std::string& key, bool keep_assets) {
  return keep_assets && key.starts_with("/assets/") ? "private, max-age=86400, immutable" : "no-store";
}

// The one form an answer takes over HTTP: raw bytes stay bytes, everything else is JSON.
void answer(httplib::Response& res, const Result& result) {
  if (result && result->is_binary()) {
    const auto& bytes = result->get_binary();
    send_as_is(res, std::string(bytes.begin(), bytes.end()), "application/octet-stream");
    return;
  }
  Result value = encodable(result);
  ordered_json body = value ? ordered_json{{"ok", *value}} : ordered_json{{"err", value.error()}};
  send_as_is(res, body.dump(-1, ' ', false, ordered_json::error_handler_t::replace), "application/json; charset=utf-8");
}

// Calls arrive on many connection threads, but the commands that run in place expect what the
// desktop's main thread and the stdio reader give them: one at a time. Routing holds the strand;
// a pool command only starts there and is waited for outside it.
Result call_and_wait(Dispatcher& dispatcher, ShellPlugins& plugins, App& app, std::mutex& in_place_strand,
                     const std::string& body) {
  RequestLine request = decode_request_line(body);
  if (request.problem == RequestProblem::NotAnObject) return fail("a request must be one JSON object");
  if (request.error) return fail(*request.error);
  auto promise = std::make_shared<std::promise<Result>>();
  auto future = promise->get_future();
  {
    std::lock_guard strand(in_place_strand);
    route_call(dispatcher, plugins, app, request.cmd, std::move(request.args),
               [promise](Result r) { promise->set_value(std::move(r)); });
  }
  return future.get();
}

// How long a connection may stay quiet, before its first request and between requests. A client
// that connects and is then held off the CPU for a while still gets its answer.
constexpr time_t kQuietConnectionSeconds = 30;

// The requests between routing and the last byte of their answer. Each connection thread serves
// one request at a time, routing it first and logging it once its answer is written (or the
// writing failed), so a thread's own flag pairs the two.
//
// The host ends by closing this and waiting for none, not by stopping the server: a stopped server
// writes no more of an answer's body, and its own ending waits out every quiet connection.
class AnswersInFlight {
 public:
  /// False once the host is ending: the request is refused instead.
  bool start() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (!busy_here_) ++count_;
    busy_here_ = true;
    return true;
  }
  void written() {
    if (!busy_here_) return;
    busy_here_ = false;
    std::lock_guard lock(mutex_);
    if (--count_ == 0) none_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void wait_for_none() {
    std::unique_lock lock(mutex_);
    none_.wait(lock, [&] { return count_ == 0; });
  }

 private:
  static thread_local bool busy_here_;
  std::mutex mutex_;
  std::condition_variable none_;
  int count_ = 0;
  bool closed_ = false;
};
thread_local bool AnswersInFlight::busy_here_ = false;

}  // namespace

int run_serve_host(Dispatcher& dispatcher, ShellPlugins& plugins, App& app, const AssetServer& assets, bool keep_assets) {
  httplib::Server server;
  // Calls wait for their answer on the connection's thread; give slow tasks room.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(kQuietConnectionSeconds);
  // Answers are small and one at a time: waiting to fill a packet only adds delay.
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxRequestBytes);
  // A body over the bound is refused before it is read, with the same sentence as elsewhere;
  // a client that asks first is refused before it sends the body at all.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status != 413) return;
    answer(res, fail(request_too_long()));
  });
  server.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
    if (std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) <= kMaxRequestBytes) return 100;
    answer(res, fail(request_too_long()));
    return res.status = 413;
  });

  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "wexa-headless: could not listen on 127.0.0.1\n");
    return 1;
  }
  const std::string token = new_token();
  const std::string host = fmt::format("127.0.0.1:{}", port);
  const std::string origin = "http://" + host;
  const std::string base = "/t/" + token + "/";

  std::mutex in_place_strand;
  AnswersInFlight in_flight;
  server.set_logger([&](const httplib::Request&, const httplib::Response&) { in_flight.written(); });
  EventHub hub;
  app.emit = [&hub](std::string_view event, const ordered_json& payload) { hub.publish(event_line(event, payload)); };

  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    // A page of another site may know the address, so the browser's own Host and Origin decide:
    // a rebinding name or a foreign page never gets past this.
    if (req.get_header_value("Host") != host) return forbid(res), httplib::Server::HandlerResponse::Handled;
    if (req.has_header("Origin") && req.get_header_value("Origin") != origin)
      return forbid(res), httplib::Server::HandlerResponse::Handled;
    if (req.path == base.substr(0, base.size() - 1)) {
      res.set_redirect(base);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!req.path.starts_with(base)) return forbid(res), httplib::Server::HandlerResponse::Handled;
    if (!in_flight.start()) {
      res.status = 503;
      res.set_content("Stopping\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Post(base + "ipc", [&](const httplib::Request& req, httplib::Response& res) {
    // A JSON body cannot be sent across origins without a preflight, which nothing here answers.
    if (!req.get_header_value("Content-Type").starts_with("application/json")) return forbid(res);
    answer(res, call_and_wait(dispatcher, plugins, app, in_place_strand, req.body));
  });

  server.Get(base + "events", [&](const httplib::Request&, httplib::Response& res) {
    auto sub = hub.subscribe();
    res.set_header("Cache-Control", "no-store");
    auto opened = std::make_shared<bool>(false);
    res.set_chunked_content_provider(
        "text/event-stream",
        [sub, opened](std::size_t, httplib::DataSink& sink) {
          if (!*opened) {
            *opened = true;
            static constexpr std::string_view hello = ": open\n\n";
            return sink.write(hello.data(), hello.size());
          }
          auto line = sub->next(std::chrono::seconds(10));
          if (sub->closed()) return false;
          // A comment every few seconds finds a closed connection.
          std::string frame = line ? "data: " + *line + "\n\n" : std::string(": ping\n\n");
          return sink.write(frame.data(), frame.size());
        },
        [&hub, sub](bool) { hub.unsubscribe(sub); });
  });

  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    auto served = assets.serve(req.path.substr(base.size() - 1));
    if (!served) {
      res.status = 404;
      res.set_content("Not found\n", "text/plain");
      return;
    }
    {
      std::lock_guard strand(in_place_strand);
      place_first_frame_answers(*served, dispatcher);
    }
    res.set_header("Cache-Control", cache_policy(served->key, keep_assets));
    res.set_header("X-Content-Type-Options", "nosniff");
    // The page is the top window of its own tab; no other page may frame it and drive it.
    const std::string no_framing = "frame-ancestors 'none'";
    res.set_header("Content-Security-Policy", served->csp.empty() ? no_framing : served->csp + "; " + no_framing);
    send_as_is(res, std::move(served->bytes), served->content_type);
  });

  std::printf("http://%s%s\n", host.c_str(), base.c_str());
  std::fflush(stdout);

  // A signal ends the host: new requests are refused, every routed request's answer is written
  // and every started task finishes, then out at once, without waiting for quiet connections.
  // The tasks finish on this thread while the server still runs: it owns what they use, and the
  // listening thread never returns to tear it down.
  std::atomic<bool> stopping = false;
  std::thread([&] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    stopping = true;
    in_flight.close();
    // The event streams are answers too: they end here.
    hub.close();
    in_flight.wait_for_none();
    dispatcher.drain();
    stop_dev_server_at_exit();
    std::fflush(stdout);
    _exit(0);
  }).detach();
  server.listen_after_bind();
  while (stopping) std::this_thread::sleep_for(std::chrono::hours(1));
  std::fprintf(stderr, "wexa-headless: the server stopped listening\n");
  return 1;
}

}  // namespace wexa
