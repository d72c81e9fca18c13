/*
 * Fetches web addresses with libcurl, following redirects itself so that each hop passes the same
 * checks. http_get runs one transfer per hop: it checks the address, picks a proxy, sends the
 * headers and hands a Hop to the callbacks. on_open_socket judges the address being connected to,
 * on_header collects the head and lets finish_head decide whether to redirect, refuse or read on,
 * and on_body gathers the body up to the cap. A callback that stops a transfer leaves its reason
 * in the Hop, which http_get reads before libcurl's own result code. The loopback switch and the
 * CA file are shared by the whole process.
 */
#include "platform/http.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>

#include <curl/curl.h>
#include <fmt/format.h>

#include "platform/address_guard.h"
#include "shell/web_url.h"

namespace wexa {
namespace {

// Read at each address check, so a change also affects requests that are already running.
std::atomic<bool> g_allow_loopback{false};

std::mutex g_ca_mutex;
std::optional<std::filesystem::path> g_ca_file;

// Answers a copy taken under the lock, so a request keeps its path even if set_http_ca_file
// replaces it meanwhile.
std::optional<std::filesystem::path> ca_file() {
  std::lock_guard lock(g_ca_mutex);
  return g_ca_file;
}

// Folds only A to Z, so the result does not depend on the locale; strings of different lengths are
// unequal.
bool same_ascii_ci(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The end also loses CR and LF, so a raw header line comes out without its line break. The result
// is a view into the caller's buffer.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Requests may start on several threads at once; call_once makes the others wait until the global
// setup is finished.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Null when the address does not parse. With no flags set, an address without a scheme is an error
// rather than a guess.
UrlHandle parse_url(const std::string& url) {
  UrlHandle h(curl_url(), &curl_url_cleanup);
  if (h && curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) h.reset();
  return h;
}

// An absent part and an empty one both answer "". libcurl allocates the text, so it is copied and
// then freed with curl_free.
std::string url_part(CURLU* h, CURLUPart part, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(h, part, &out, flags) != CURLUE_OK || out == nullptr) return "";
  std::string s(out);
  curl_free(out);
  return s;
}

struct Origin {
  std::string scheme;
  std::string host;  // IPv6 addresses in brackets, as in the address
  std::string port;
  bool operator==(const Origin&) const = default;
};

Origin origin_of(const std::string& url) {
  auto h = parse_url(url);
  if (!h) return {};
  return {url_part(h.get(), CURLUPART_SCHEME), url_part(h.get(), CURLUPART_HOST),
          url_part(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

/// The absolute address a Location header points to, resolved against the address that sent it
/// with libcurl's own URL rules (the same resolution as CURLINFO_REDIRECT_URL, which libcurl only
/// fills once the redirect's body has been read whole).
std::optional<std::string> resolve_location(const std::string& base, std::string_view location) {
  auto h = parse_url(base);
  if (!h) return std::nullopt;
  std::string loc(location);
  if (curl_url_set(h.get(), CURLUPART_URL, loc.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;
  std::string next = url_part(h.get(), CURLUPART_URL);
  if (next.empty()) return std::nullopt;
  return next;
}

std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// A variable that is set but empty counts as unset, so the second name is still tried.
std::string first_env(const char* a, const char* b) {
  std::string v = env_value(a);
  return v.empty() ? env_value(b) : v;
}

// Takes the brackets off an IPv6 address and lowers ASCII letters, the form that getaddrinfo and
// the no_proxy comparison need.
std::string bare_host(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::ranges::transform(host, host.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return host;
}

// `host` must already have been through bare_host, as only the entries are lowered here. With
// ".example.com" in the list, the entry becomes "example.com" and api.example.com matches, because
// the character before the suffix is a dot; badexample.com has a "d" there and does not.
bool no_proxy_matches(std::string_view list, const std::string& host) {
  while (!list.empty()) {
    auto comma = list.find(',');
    std::string_view entry = trim_blanks(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (entry == "*") return true;
    while (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.empty()) continue;
    std::string e = bare_host(std::string(entry));
    if (host == e || (host.size() > e.size() && host.ends_with(e) && host[host.size() - e.size() - 1] == '.'))
      return true;
  }
  return false;
}

/// The proxy the environment names for this address, by libcurl's own rules (lower-case
/// http_proxy only, so a CGI's Proxy header cannot set it); empty for none. Decided here rather
/// than left to libcurl, so that the address check knows where the connection goes.
std::string proxy_for(const Origin& origin) {
  // For http only the lower-case name is read; https accepts both spellings. all_proxy is the
  // fallback for either scheme, and no_proxy can still overrule whatever was found.
  std::string proxy = origin.scheme == "https" ? first_env("https_proxy", "HTTPS_PROXY") : env_value("http_proxy");
  if (proxy.empty()) proxy = first_env("all_proxy", "ALL_PROXY");
  if (proxy.empty()) return "";
  if (no_proxy_matches(first_env("no_proxy", "NO_PROXY"), bare_host(origin.host))) return "";
  return proxy;
}

// A dev server request may reach loopback and nothing else, whatever the global switch says. Other
// requests may reach public addresses, and loopback only while the switch is on.
bool address_allowed(AddressKind kind, bool dev_server = false) {
  if (dev_server) return kind == AddressKind::Loopback;
  return kind == AddressKind::Public || (kind == AddressKind::Loopback && g_allow_loopback.load());
}

/// Behind a proxy the connection goes to the proxy, so the target's own addresses are checked.
std::optional<std::string> check_target_host(const std::string& host) {
  std::string bare = bare_host(host);
  addrinfo hints{};
  // Without a socket type, getaddrinfo would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(bare.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return "could not resolve host " + host;
  bool allowed = true;
  // One refused address refuses the host: the proxy does its own lookup and may pick whichever
  // address it likes.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) allowed = allowed && address_allowed(classify_address(a->ai_addr));
  ::freeaddrinfo(found);
  if (!allowed) return std::string(kAddressRefused);
  return std::nullopt;
}

bool is_followed_status(int s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// One request of a chain, as the callbacks see it.
struct Hop {
  // Points at the caller's request, which outlives the hop.
  const HttpRequest* request = nullptr;
  std::string url;
  // A view into http_get's vector, which must not grow while the transfer runs.
  std::span<const std::string> requested;  // this chain so far, this hop's address included
  bool check_addresses = true;
  bool refused_address = false;
  ResponseHead head;
  bool head_done = false;
  std::optional<std::string> error;     // a sentence that ended the transfer on purpose
  std::optional<std::string> next_url;  // a redirect to follow
  std::string body;
  bool over_cap = false;

  // False ends the transfer before the body.
  bool finish_head() {
    // Set before any verdict, so header lines that come later, such as trailers, cannot change the
    // head that was judged.
    head_done = true;
    // Redirects are settled before check_head runs, so the caller's check does not see the head of
    // a hop that is being followed. A dev server's redirect is handed back as an ordinary
    // response, and so is one whose Location is absent or does not resolve.
    if (is_followed_status(head.status) && !request->dev_server) {
      auto location = head.header("location");
      auto next = location ? resolve_location(url, *location) : std::nullopt;
      if (next) {
        auto action = redirect_policy(*next, requested);
        if (!action) {
          error = action.error();
          return false;
        }
        if (*action == RedirectAction::Follow) {
          // Only the default mode refuses the step down from https to http; the comparison is with
          // this hop's address, not with the first one of the chain.
          if (request->redirects == RedirectMode::Default && origin_of(url).scheme == "https" &&
              origin_of(*next).scheme == "http") {
            error = "redirect from https to http refused";
            return false;
          }
          next_url = *next;
          return false;
        }
      }
    }
    if (request->check_head) {
      if (auto refusal = request->check_head(head)) {
        error = *refusal;
        return false;
      }
    }
    return true;
  }
};

// libcurl calls this once per header line. Answering anything but the full size ends the transfer
// with CURLE_WRITE_ERROR, which is how a redirect or a refusal skips the body.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t total = size * count;
  std::string_view line(data, total);
  // Trailers of a chunked body come this way too; the head was judged already.
  if (hop.head_done) return total;
  if (line.starts_with("HTTP/")) {
    // A new response starts (after an interim 1xx one): forget the earlier headers.
    hop.head = ResponseHead{};
    hop.head.url = hop.url;
    auto space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4) {
      int status = 0;
      // Any character that is not a digit drives the number so far below zero that later digits
      // cannot bring it back: "2x4" goes 2, -1000, -9996 and is stored as 0.
      for (std::size_t i = space + 1; i < space + 4; ++i)
        status = line[i] >= '0' && line[i] <= '9' ? status * 10 + (line[i] - '0') : -1000;
      hop.head.status = std::max(status, 0);
    }
    return total;
  }
  std::string_view text = trim_blanks(line);
  // Both tests are needed: a line of spaces also trims to nothing but does not end the head. The
  // blank line after an interim 1xx head is passed over, since the final head is still to come.
  if (text.empty() && (line == "\r\n" || line == "\n")) {
    if (hop.head.status >= 100 && hop.head.status < 200) return total;
    return hop.finish_head() ? total : 0;
  }
  // Lines with no colon or no name are dropped. Repeated headers are all kept, in the order they
  // arrived.
  auto colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0)
    hop.head.headers.push_back({std::string(text.substr(0, colon)), std::string(trim_blanks(text.substr(colon + 1)))});
  return total;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t total = size * count;
  // With a cap of 10 the limit is 11: a body of exactly 10 bytes is read whole, while an eleventh
  // byte sets over_cap and stops the transfer. The subtraction below cannot go under zero, as the
  // body never grows past the limit.
  const std::size_t limit = hop.request->body_cap + 1;
  std::size_t take = std::min(total, limit - hop.body.size());
  hop.body.append(data, take);
  if (hop.body.size() >= limit) {
    // Reading stops at the cap plus one byte: enough to know the body is too big.
    hop.over_cap = true;
    return 0;
  }
  return total;
}

curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto& hop = *static_cast<Hop*>(user);
  // This is the address libcurl is about to connect to, after DNS: neither a redirect nor a
  // second DNS answer can slip past the check.
  if (hop.check_addresses && !address_allowed(classify_address(&address->addr), hop.request->dev_server)) {
    hop.refused_address = true;
    // libcurl takes this as a failed connection and may try the host's next address, so a refusal
    // here does not have to end the request.
    return CURL_SOCKET_BAD;
  }
  // Close-on-exec keeps the connection from being inherited by programs this process starts.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// `proxied` matters only for a failed connection, where the proxy and not the host was the one
// that could not be reached.
std::string describe_failure(CURLcode rc, const std::string& host, bool proxied) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: return "could not resolve host " + host;
    case CURLE_COULDNT_RESOLVE_PROXY: return "could not resolve the proxy";
    case CURLE_COULDNT_CONNECT: return proxied ? "could not connect to the proxy" : "could not connect to " + host;
    case CURLE_OPERATION_TIMEDOUT: return "request to " + host + " timed out";
    case CURLE_PEER_FAILED_VERIFICATION: return "the certificate of " + host + " could not be verified";
    case CURLE_SSL_CONNECT_ERROR: return "secure connection to " + host + " failed";
    case CURLE_GOT_NOTHING: return "empty reply from " + host;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return "connection to " + host + " was lost";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: return "invalid response from " + host;
    default: {
      std::string what = curl_easy_strerror(rc);
      // The text follows a colon in the sentence, so its first letter is lowered.
      if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z') what[0] = static_cast<char>(what[0] - 'A' + 'a');
      return "request to " + host + " failed: " + what;
    }
  }
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

// The first header of that name wins. The view points into this head and is good only as long as
// the head is neither changed nor destroyed.
std::optional<std::string_view> ResponseHead::header(std::string_view name) const {
  for (const auto& h : headers)
    if (same_ascii_ci(h.name, name)) return std::string_view(h.value);
  return std::nullopt;
}

std::optional<std::uint64_t> ResponseHead::content_length() const {
  // With a transfer encoding the body's size is not given by Content-Length, so no length is
  // answered.
  if (auto te = header("transfer-encoding"); te && !te->empty()) return std::nullopt;
  auto value = header("content-length");
  // Nineteen digits come to at most 9999999999999999999, which fits in 64 unsigned bits, so the
  // sum below cannot overflow. Signs, blanks and lists such as "5, 5" fail the digit test.
  if (!value || value->empty() || value->size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

std::expected<HttpResponse, std::string> http_get(const HttpRequest& request) {
  init_curl_once();
  // One deadline covers the whole chain: with a timeout of 10 seconds, a first hop that took 7
  // leaves the second 3.
  const auto deadline = std::chrono::steady_clock::now() + request.timeout;
  Easy curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("could not start an HTTP request"));

  std::optional<Origin> first;
  bool keep_authorization = true;
  std::vector<std::string> requested;
  std::string url = request.url;

  // The loop has no hop count of its own; redirect_policy, given the addresses so far, and the
  // deadline are what end a long chain.
  for (;;) {
    // Redirect targets come back through here too, and the form that check_web_url answers is the
    // one that is recorded and requested.
    auto checked = check_web_url(url);
    if (!checked) return std::unexpected(checked.error());
    url = *checked;
    requested.push_back(url);
    const Origin origin = origin_of(url);
    if (!first) first = origin;
    // Credentials meant for one server are not handed to another one a redirect names.
    if (!(origin == *first)) keep_authorization = false;

    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // This also keeps 0 from reaching libcurl, where a timeout of 0 means no limit.
    if (left.count() <= 0) return std::unexpected("request to " + origin.host + " timed out");

    // The dev server is on this computer: a proxy would fetch from somewhere else.
    const std::string proxy = request.dev_server ? std::string() : proxy_for(origin);
    if (!proxy.empty()) {
      if (auto refused = check_target_host(origin.host)) return std::unexpected(*refused);
    }

    Hop hop;
    hop.request = &request;
    hop.url = url;
    hop.requested = requested;
    // Behind a proxy, on_open_socket sees the proxy's address, which is often a private one; the
    // target was checked just above instead.
    hop.check_addresses = proxy.empty();

    HeaderList headers(nullptr, &curl_slist_free_all);
    for (const auto& h : request.headers) {
      if (!keep_authorization && same_ascii_ci(h.name, "authorization")) continue;
      // A line break in a value (a pasted key, say) would start a header of its own.
      if ((h.name + h.value).find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return std::unexpected(std::string("invalid header value"));
      std::string line = h.name + ": " + h.value;
      curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
      if (grown == nullptr) return std::unexpected(std::string("could not start an HTTP request"));
      // Appending to a list that is not empty answers the same head pointer, so a plain reset
      // would free the list just grown. If the append fails, `headers` still owns the old list and
      // frees it.
      headers.release();
      headers.reset(grown);
    }

    CURL* c = curl.get();
    // Clears the previous hop's options, whose pointers to its Hop and header list are dangling by
    // now. Open connections stay with the handle for reuse.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects followed inside libcurl would bypass finish_head and the checks at the top of this
    // loop.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would not be safe with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(left.count()));
    // Set even when empty: an empty string turns proxies off, while leaving the option out would
    // let libcurl read the environment itself.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    // Otherwise the proxy's answer to CONNECT would reach on_header and be taken for the server's
    // head.
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &on_open_socket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &hop);
    if (request.head) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // The bundle takes the place of libcurl's default file; its CA folder (/etc/ssl/certs, the
    // system's certificates) stays, so the file adds to what is trusted.
    const auto extra_ca = ca_file();
    if (extra_ca) curl_easy_setopt(c, CURLOPT_CAINFO, extra_ca->c_str());

    CURLcode rc = curl_easy_perform(c);
    // Stopping in a callback also makes rc an error, so the hop's own reasons must be looked at
    // before rc.
    if (hop.error) return std::unexpected(*hop.error);
    if (hop.next_url) {
      url = *hop.next_url;
      continue;
    }
    // A refused address counts only if the transfer failed; libcurl may have gone on to another
    // address that was allowed.
    if (hop.refused_address && rc != CURLE_OK) return std::unexpected(std::string(kAddressRefused));
    // Stopping at the cap is a success: the caller gets the first cap plus one bytes and the
    // over_cap flag.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && hop.over_cap))
      return std::unexpected(describe_failure(rc, origin.host, !proxy.empty()));
    if (!hop.head_done) return std::unexpected("invalid response from " + origin.host);
    return HttpResponse{std::move(hop.head), std::move(hop.body), hop.over_cap};
  }
}

std::string http_status_text(int status) {
  static constexpr struct { int code; const char* phrase; } kPhrases[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
      {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
      {208, "Already Reported"}, {226, "IM Used"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
      {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
      {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
      {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
      {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  const char* phrase = "<unknown status code>";
  for (const auto& p : kPhrases)
    if (p.code == status) phrase = p.phrase;
  // Padded to three digits, so the 0 stored for an unreadable status line prints as "000 <unknown
  // status code>".
  return fmt::format("{:03} {}", status, phrase);
}

void set_http_allow_loopback(bool allow) { g_allow_loopback.store(allow); }

bool http_allow_loopback() { return g_allow_loopback.load(); }

std::optional<UrlParts> url_parts(const std::string& url) {
  auto h = parse_url(url);
  if (!h) return std::nullopt;
  auto lower = [](std::string s) {
    std::ranges::transform(s, s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return s;
  };
  return UrlParts{lower(url_part(h.get(), CURLUPART_SCHEME)), url_part(h.get(), CURLUPART_USER),
                  lower(url_part(h.get(), CURLUPART_HOST)), url_part(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// Applies from the next hop that starts; a transfer already running keeps the file it was given.
void set_http_ca_file(std::optional<std::filesystem::path> file) {
  std::lock_guard lock(g_ca_mutex);
  g_ca_file = std::move(file);
}

}  // namespace wexa
