#include "hosts/serve_host.h"

#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "hosts/event_hub.h"
#include "hosts/first_frame_page.h"
#include "hosts/request_parser.h"
#include "shell/json_limits.h"
#include "shell/request_line.h"
#include "shell/wire.h"
#include "site/dev_server/dev_server.h"

namespace wexa {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Response = http::response<http::string_body>;

// How long a connection may stay quiet, before its first request and between requests. A client
// that connects and is then held off the CPU for a while still gets its answer; a quiet connection
// holds no thread, only its socket.
constexpr auto kQuietConnection = std::chrono::seconds(30);
// Once a request has begun, its head must be whole within this: a client that trickles a byte at
// a time is cut off instead of keeping its connection forever.
constexpr auto kRequestHead = std::chrono::seconds(5);
// The body and the answer move over loopback; this only ends a peer that stopped reading.
constexpr auto kBodyAndAnswer = std::chrono::seconds(120);
constexpr std::uint32_t kMaxHeadBytes = 64 * 1024;
// A head or a trailer is parsed once it is whole; what waits unparsed in the buffer stays within this.
constexpr std::size_t kMaxUnparsedBytes = 4 * kMaxHeadBytes;
// One page opens one stream; each holds a socket and a little memory.
constexpr int kMaxEventStreams = 256;
// Out of file descriptors, the host drops this many of its quietest connections and waits this
// long before it accepts again, instead of being woken at once by the same waiting connection.
constexpr int kQuietDroppedWhenOut = 16;
constexpr auto kAcceptBackoff = std::chrono::milliseconds(50);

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

Response plain(http::status status, std::string_view text) {
  Response res{status, 11};
  res.set(http::field::content_type, "text/plain");
  res.body() = std::string(text);
  return res;
}

Response bytes(std::string body, std::string_view type) {
  Response res{http::status::ok, 11};
  res.set(http::field::content_type, type);
  res.body() = std::move(body);
  return res;
}

// The pages carry the first frame's answers and are asked for afresh. The assets are the
// program's own and never change while it runs, and every address holds this run's token: kept,
// they (and the code the browser compiled from them) cannot outlive the run they came from, and a
// suite that opens page after page spares the bundle's compiling on each.
std::string cache_policy(const std::string& key, bool keep_assets) {
  return keep_assets && key.starts_with("/assets/") ? "private, max-age=86400, immutable" : "no-store";
}

// The one form an answer takes over HTTP: raw bytes stay bytes, everything else is JSON.
Response answer(const Result& result) {
  if (result && is_raw_bytes(*result)) {
    const auto& raw = result->get_binary();
    return bytes(std::string(raw.begin(), raw.end()), "application/octet-stream");
  }
  return bytes(answer_object("{", result), "application/json; charset=utf-8");
}

// The requests between routing and the last byte of their answer, event streams included. The host
// ends by closing this and waiting for none.
class AnswersInFlight {
 public:
  /// False once the host is ending: the request is refused instead.
  bool start() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++count_;
    return true;
  }
  void written() {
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
  std::mutex mutex_;
  std::condition_variable none_;
  int count_ = 0;
  bool closed_ = false;
};

// The connections waiting for a request, oldest first: out of descriptors, these go first.
class QuietConnections {
 public:
  std::uint64_t add(std::function<void()> drop) {
    std::lock_guard lock(mutex_);
    quiet_.emplace(next_, std::move(drop));
    return next_++;
  }
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    quiet_.erase(id);
  }
  void drop_oldest(int count) {
    std::vector<std::function<void()>> drops;
    {
      std::lock_guard lock(mutex_);
      while (count-- > 0 && !quiet_.empty()) {
        drops.push_back(std::move(quiet_.begin()->second));
        quiet_.erase(quiet_.begin());
      }
    }
    for (auto& drop : drops) drop();
  }

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::function<void()>> quiet_;
  std::uint64_t next_ = 1;
};

// The event streams open at once, within their bound.
class StreamSlots {
 public:
  bool take() {
    std::lock_guard lock(mutex_);
    if (open_ >= kMaxEventStreams) return false;
    ++open_;
    return true;
  }
  void give_back() {
    std::lock_guard lock(mutex_);
    --open_;
  }

 private:
  std::mutex mutex_;
  int open_ = 0;
};

/// What every connection shares.
struct Site {
  Dispatcher& dispatcher;
  ShellPlugins& plugins;
  App& app;
  const AssetServer& assets;
  bool keep_assets;
  std::string host;    // 127.0.0.1:<port>
  std::string origin;  // http://127.0.0.1:<port>
  std::string base;    // /t/<token>/
  // Calls arrive on many connections, but the commands that run in place expect what the
  // desktop's main thread and the stdio reader give them: one at a time. Routing holds the strand;
  // a pool command only starts there and answers later.
  std::mutex in_place_strand;
  AnswersInFlight in_flight;
  EventHub hub;
  QuietConnections quiet;
  StreamSlots streams;
  // Routing and page building run here, never on the threads that move bytes, so a call that
  // waits for the strand holds up no other connection's reading.
  net::thread_pool routing{4};
};

bool is_ascii_case_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Site& site)
      : stream_(std::move(socket)), site_(site), linger_(stream_.get_executor()), ping_(stream_.get_executor()) {}

  ~Connection() {
    if (counted_) site_.in_flight.written();
  }

  void start() { wait_for_request(); }

 private:
  // A request's first bytes may come after a quiet spell; from then on its head has a deadline.
  void wait_for_request() {
    parser_.emplace(kMaxHeadBytes);
    parser_->body_limit(kMaxRequestBytes);
    if (buffer_.size() > 0) return read_head();
    stream_.expires_after(kQuietConnection);
    std::uint64_t quiet_id = site_.quiet.add([weak = weak_from_this(), executor = stream_.get_executor()] {
      net::post(executor, [weak] {
        if (auto self = weak.lock()) self->close();
      });
    });
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this(), quiet_id](beast::error_code ec, std::size_t n) {
      self->site_.quiet.remove(quiet_id);
      if (ec) return self->close();
      self->buffer_.commit(n);
      self->read_head();
    });
  }

  void read_head() {
    stream_.expires_after(kRequestHead);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->refuse_unreadable(ec);
      self->route_head();
    });
  }

  // What the library finds wrong with a request is answered with a status; a connection that
  // closed, timed out or was dropped is only closed.
  void refuse_unreadable(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse_too_long();
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
      return finish(plain(http::status::request_header_fields_too_large, "Request header fields too large\n"), true);
    if (ec.category() == beast::error_code(http::error::bad_method).category() && ec != http::error::end_of_stream &&
        ec != http::error::partial_message)
      return finish(plain(http::status::bad_request, "Bad request\n"), true);
    close();
  }

  // Host, Origin and the token decide before anything is read or run. A page of another site may
  // know the address, so the browser's own Host and Origin decide: a rebinding name or a foreign
  // page never gets past this.
  void route_head() {
    const auto& req = parser_->get();
    if (req[http::field::host] != site_.host) return finish(plain(http::status::forbidden, "Forbidden\n"), true);
    if (req.count(http::field::origin) && req[http::field::origin] != site_.origin)
      return finish(plain(http::status::forbidden, "Forbidden\n"), true);
    std::string_view target = req.target();
    std::string_view path = target.substr(0, target.find('?'));
    if (path == std::string_view(site_.base).substr(0, site_.base.size() - 1)) {
      Response res{http::status::found, 11};
      res.set(http::field::location, site_.base);
      return finish(std::move(res), !parser_->is_done());
    }
    if (!path.starts_with(site_.base)) return finish(plain(http::status::forbidden, "Forbidden\n"), true);
    if (!site_.in_flight.start()) return finish(plain(http::status::service_unavailable, "Stopping\n"), true);
    counted_ = true;

    if (req.method() == http::verb::post && path == site_.base + "ipc") {
      // A JSON body cannot be sent across origins without a preflight, which nothing here answers.
      if (!std::string_view(req[http::field::content_type]).starts_with("application/json"))
        return finish(plain(http::status::forbidden, "Forbidden\n"), true);
      if (is_ascii_case_equal(req[http::field::expect], "100-continue")) return ask_for_body();
      return read_body();
    }
    if (req.method() == http::verb::get && parser_->is_done()) {
      std::string key(path.substr(site_.base.size() - 1));
      if (key == "/events") return stream_events();
      return serve_page(std::move(key));
    }
    finish(plain(http::status::not_found, "Not found\n"), !parser_->is_done());
  }

  void ask_for_body() {
    auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
    stream_.expires_after(kBodyAndAnswer);
    http::async_write(stream_, *cont, [self = shared_from_this(), cont](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->read_body();
    });
  }

  // A chunked body counts against the same bound as one of a stated length: the reading stops
  // at the bound, whatever the client goes on sending.
  void read_body() {
    stream_.expires_after(kBodyAndAnswer);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->refuse_unreadable(ec);
      self->run_call();
    });
  }

  void refuse_too_long() {
    Response res = answer(fail(request_too_long()));
    res.result(http::status::payload_too_large);
    finish(std::move(res), true);
  }

  void run_call() {
    net::post(site_.routing, [self = shared_from_this()] {
      Site& site = self->site_;
      RequestLine request = decode_request_line(self->parser_->get().body());
      if (request.problem == RequestProblem::NotAnObject) return self->answer_later(fail("a request must be one JSON object"));
      if (request.error) return self->answer_later(fail(*request.error));
      std::lock_guard strand(site.in_place_strand);
      route_call(site.dispatcher, site.plugins, site.app, request.cmd, std::move(request.args),
                 [self](Result r) { self->answer_later(r); });
    });
  }

  // Answers come on whatever thread finished the call; the connection's own chain writes them.
  void answer_later(const Result& result) {
    auto res = std::make_shared<Response>(answer(result));
    net::post(stream_.get_executor(), [self = shared_from_this(), res] { self->finish(std::move(*res), false); });
  }

  void serve_page(std::string key) {
    net::post(site_.routing, [self = shared_from_this(), key = std::move(key)] {
      Site& site = self->site_;
      auto served = site.assets.serve(key);
      auto res = std::make_shared<Response>();
      if (!served) {
        *res = plain(http::status::not_found, "Not found\n");
      } else {
        {
          std::lock_guard strand(site.in_place_strand);
          place_first_frame_answers(*served, site.dispatcher);
        }
        *res = bytes(std::move(served->bytes), served->content_type);
        res->set(http::field::cache_control, cache_policy(served->key, site.keep_assets));
        res->set("X-Content-Type-Options", "nosniff");
        // The page is the top window of its own tab; no other page may frame it and drive it.
        const std::string no_framing = "frame-ancestors 'none'";
        res->set("Content-Security-Policy", served->csp.empty() ? no_framing : served->csp + "; " + no_framing);
      }
      net::post(self->stream_.get_executor(), [self, res] { self->finish(std::move(*res), false); });
    });
  }

  // A stream holds no thread: the hub wakes it on its own strand when a line comes, and a comment
  // every few seconds finds a closed connection. Each write has its deadline, so a page that stops
  // reading ends its stream. Past the bound the stream is refused and the connection answered.
  void stream_events() {
    if (!site_.streams.take())
      return finish(plain(http::status::service_unavailable, "Too many event streams\n"), true);
    events_ = site_.hub.subscribe([weak = weak_from_this(), executor = stream_.get_executor()] {
      net::post(executor, [weak] {
        if (auto self = weak.lock()) self->pump_events();
      });
    });
    send_events(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "Transfer-Encoding: chunked\r\n\r\n" + chunk(": open\n\n"));
  }

  void pump_events() {
    if (sending_events_ || !events_) return;
    ping_.cancel();
    if (events_->closed()) {
      events_ending_ = true;
      return send_events("0\r\n\r\n");
    }
    std::string text;
    while (auto line = events_->take()) text += chunk("data: " + *line + "\n\n");
    if (!text.empty()) return send_events(std::move(text));
    ping_.expires_after(std::chrono::seconds(10));
    ping_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && !self->sending_events_ && self->events_) self->send_events(chunk(": ping\n\n"));
    });
  }

  void send_events(std::string text) {
    sending_events_ = true;
    auto data = std::make_shared<std::string>(std::move(text));
    stream_.expires_after(kBodyAndAnswer);
    net::async_write(stream_, net::buffer(*data), [self = shared_from_this(), data](beast::error_code ec, std::size_t) {
      self->sending_events_ = false;
      if (ec || self->events_ending_) return self->end_events();
      self->pump_events();
    });
  }

  void end_events() {
    if (!events_) return;
    site_.hub.unsubscribe(events_);
    events_.reset();
    site_.streams.give_back();
    ping_.cancel();
    close();
  }

  static std::string chunk(const std::string& frame) { return fmt::format("{:x}\r\n{}\r\n", frame.size(), frame); }

  void finish(Response res, bool then_close) {
    auto owned = std::make_shared<Response>(std::move(res));
    const auto& req = parser_->get();
    owned->version(11);
    owned->keep_alive(!then_close && req.keep_alive());
    owned->prepare_payload();
    stream_.expires_after(kBodyAndAnswer);
    http::async_write(stream_, *owned, [self = shared_from_this(), owned](beast::error_code ec, std::size_t) {
      if (self->counted_) {
        self->counted_ = false;
        self->site_.in_flight.written();
      }
      if (ec) return self->close();
      if (!owned->keep_alive()) return self->close_after_answer();
      self->wait_for_request();
    });
  }

  // Closing with bytes of the client's still unread would reset the connection, and the client
  // could lose the answer just sent: what it still sends is read and dropped first, for a moment
  // and a little of it only, so a client that streams on is cut off all the same.
  void close_after_answer() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_never();
    linger_.expires_after(std::chrono::seconds(2));
    linger_.async_wait([self = shared_from_this()](beast::error_code) { self->close(); });
    drain(std::size_t(1) << 20);
  }

  // Past what it may drop, nothing more is read: a client that streams on fills its window and
  // waits until the linger ends.
  void drain(std::size_t may_drop) {
    stream_.async_read_some(net::buffer(dropped_), [self = shared_from_this(), may_drop](beast::error_code ec, std::size_t n) {
      if (ec) return self->close();
      if (n < may_drop) self->drain(may_drop - n);
    });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
    linger_.cancel();
  }

  beast::tcp_stream stream_;
  Site& site_;
  beast::flat_buffer buffer_{kMaxUnparsedBytes};
  std::optional<RequestParser> parser_;
  bool counted_ = false;
  net::steady_timer linger_;
  std::array<char, 16384> dropped_;
  net::steady_timer ping_;
  std::shared_ptr<EventHub::Subscription> events_;
  bool sending_events_ = false;
  bool events_ending_ = false;
};

void accept_next(tcp::acceptor& acceptor, Site& site, net::steady_timer& backoff) {
  // Each connection's handlers run one at a time on its own strand, whichever thread runs them.
  acceptor.async_accept(net::make_strand(acceptor.get_executor()), [&acceptor, &site, &backoff](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);  // answers are small: waiting to fill a packet only adds delay
      std::make_shared<Connection>(std::move(socket), site)->start();
      return accept_next(acceptor, site, backoff);
    }
    // The waiting connection stays in the backlog, so accepting again at once fails again at
    // once: the quietest connections make room, and the next try waits a moment.
    if (ec == boost::system::errc::too_many_files_open || ec == boost::system::errc::too_many_files_open_in_system)
      site.quiet.drop_oldest(kQuietDroppedWhenOut);
    backoff.expires_after(kAcceptBackoff);
    backoff.async_wait([&acceptor, &site, &backoff](beast::error_code) { accept_next(acceptor, site, backoff); });
  });
}

// Each connection and each file it serves holds a descriptor; the soft limit a shell leaves is
// far below what the system allows this process.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int run_serve_host(Dispatcher& dispatcher, ShellPlugins& plugins, App& app, const AssetServer& assets, bool keep_assets) {
  raise_descriptor_limit();
  net::io_context io;
  tcp::acceptor acceptor(io);
  beast::error_code ec;
  tcp::endpoint loopback(net::ip::make_address_v4("127.0.0.1"), 0);
  acceptor.open(loopback.protocol(), ec);
  if (!ec) acceptor.bind(loopback, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "wexa-headless: could not listen on 127.0.0.1\n");
    return 1;
  }
  const int port = acceptor.local_endpoint().port();
  const std::string token = new_token();
  Site site{dispatcher, plugins, app, assets, keep_assets, fmt::format("127.0.0.1:{}", port),
            fmt::format("http://127.0.0.1:{}", port), "/t/" + token + "/"};
  app.emit = [&site](std::string_view event, const ordered_json& payload) { site.hub.publish(event_line(event, payload)); };

  std::printf("http://%s%s\n", site.host.c_str(), site.base.c_str());
  std::fflush(stdout);

  // A signal ends the host: new requests are refused, every routed request's answer is written
  // and every started task finishes, then out at once, without waiting for quiet connections.
  // The tasks finish on this thread while the server still runs: it owns what they use.
  std::thread([&site, &dispatcher] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    site.in_flight.close();
    // The event streams are answers too: they end here.
    site.hub.close();
    site.in_flight.wait_for_none();
    dispatcher.drain();
    stop_dev_server_at_exit();
    std::fflush(stdout);
    _exit(0);
  }).detach();

  net::steady_timer backoff(io);
  accept_next(acceptor, site, backoff);
  // Two threads move the bytes: one connection's slow write never stalls another's reading. An
  // exception that escapes a handler ends that handler's connection, never the host.
  auto run = [&io] {
    for (;;) {
      try {
        io.run();
        return;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "wexa-headless: a connection ended: %s\n", e.what());
      }
    }
  };
  std::thread second(run);
  run();
  second.join();
  std::fprintf(stderr, "wexa-headless: the server stopped listening\n");
  return 1;
}

}  // namespace wexa
