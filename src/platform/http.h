#pragma once
// The core's one HTTP client (libcurl). It follows redirects itself, hop by hop, so that every
// address of a chain passes the same checks, and it refuses to connect to this computer or a
// private network (platform/address_guard.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

enum class RedirectMode {
  /// redirect_policy: http(s) targets are followed; a target of another scheme ends the chain
  /// and that redirect response is the answer.
  Policy,
  /// As Policy, and a redirect from an https address to an http one is refused.
  Default,
};

struct HttpHeader {
  std::string name;
  std::string value;
};

/// Status and headers of one response, before its body.
struct ResponseHead {
  int status = 0;
  std::vector<HttpHeader> headers;  // in arrival order, values without surrounding blanks
  std::string url;                  // the address that gave this response

  /// The first header of that name (names compared without ASCII case).
  std::optional<std::string_view> header(std::string_view name) const;
  /// The Content-Length when the response states one exactly (digits only, not chunked).
  std::optional<std::uint64_t> content_length() const;
};

struct HttpResponse {
  ResponseHead head;
  /// At most body_cap + 1 bytes; a redirect that ended the chain comes with an empty body.
  std::string body;
  /// True when the body reached body_cap + 1 bytes and reading stopped there.
  bool over_cap = false;
};

/// Sees the final response before its body is read; a sentence ends the request with that
/// sentence and the body is never read.
using HeadCheck = std::function<std::optional<std::string>(const ResponseHead&)>;

struct HttpRequest {
  std::string url;  // an absolute http(s) address, as check_web_url answers it
  std::vector<HttpHeader> headers;
  /// One limit for the whole chain of redirects, connecting and reading included.
  std::chrono::milliseconds timeout{30000};
  RedirectMode redirects = RedirectMode::Default;
  /// HEAD instead of GET: every hop asks for the head only.
  bool head = false;
  std::size_t body_cap = std::size_t{16} << 20;
  HeadCheck check_head;
  /// Dev-server mode, for asking the site's own server on this computer: one request, its
  /// redirect answered rather than followed, no proxy, and the guard turned round: the address
  /// connected to must be loopback (127.0.0.0/8, ::1), whatever set_http_allow_loopback says.
  bool dev_server = false;
};

/// A GET (or HEAD) of `request.url`, following redirects (at most 5 addresses in a chain: "too many
/// redirects"). An Authorization header is sent only while the scheme, host and port stay
/// those of the first address. Errors are short lower-case texts that name the host, never
/// the path or query (they may hold keys); a refused address answers kAddressRefused.
/// Any status is an answer, not an error.
std::expected<HttpResponse, std::string> http_get(const HttpRequest& request);

/// The status code and its standard reason phrase: "404 Not Found", "599 <unknown status code>".
std::string http_status_text(int status);

/// Lets requests reach loopback addresses. Only `wexa-headless --allow-loopback` and tests set it.
void set_http_allow_loopback(bool allow);
bool http_allow_loopback();

/// The parts of an absolute URL as libcurl parses it: scheme and host ASCII-lower-cased (an IPv6
/// host in brackets), the user name as written, the port given or the scheme's default.
struct UrlParts {
  std::string scheme;
  std::string user;
  std::string host;
  std::string port;
};
std::optional<UrlParts> url_parts(const std::string& url);

/// A CA bundle trusted beside the system's certificates (`wexa-headless --ca-file`); none to drop it.
void set_http_ca_file(std::optional<std::filesystem::path> file);

}  // namespace wexa
