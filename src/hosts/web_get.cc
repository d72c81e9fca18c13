/*
 * Fetches one web address for the page and shapes the answer as a JSON object with text or as raw
 * picture bytes. web_get does the whole job in the calling thread: it checks the arguments, builds
 * the request, waits for the response and judges it. The two answer functions put their work on a
 * shared pool and reply from there, so their caller does not wait.
 */
#include "hosts/web_get.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cctype>
#include <cstdint>
#include <vector>

#include "context/endpoints.h"
#include "context/update_check.h"
#include "platform/http.h"
#include "shell/shortenable_limit.h"
#include "shell/text_helpers.h"
#include "shell/web_url.h"

namespace wexa {

namespace {

// A value of the wrong type counts as missing. The pointer leads into `args` and is good only
// while that object lives unchanged.
const std::string* text_arg(const json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// An Accept value is one header line: no line breaks (they would add headers of their own).
bool header_safe(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

ShortenableLimit timeout{kWebGetTimeout};

}  // namespace

void set_web_get_timeout_for_tests(std::chrono::milliseconds limit) { timeout.set_for_tests(limit); }

Result web_get(const json& args) {
  const std::string* url = text_arg(args, "url");
  if (url == nullptr) return fail("http get needs `url`, a web address");
  auto checked = check_web_url(*url);
  if (!checked) return fail(checked.error());
  HttpRequest request;
  request.url = *checked;
  request.timeout = timeout.get();
  request.redirects = RedirectMode::Default;
  request.body_cap = kWebGetBodyCap;
  if (const std::string* accept = text_arg(args, "accept"); accept != nullptr && !accept->empty()) {
    if (!header_safe(*accept)) return fail("http get needs `accept` on one line");
    request.headers.push_back({"Accept", *accept});
  }
  request.headers.push_back({"User-Agent", wexa_user_agent()});
  const bool bytes = args.is_object() && args.contains("bytes") && args["bytes"].is_boolean() && args["bytes"].get<bool>();
  // Has to come before http_get, which takes its cap from the request.
  if (bytes) request.body_cap = kWebGetBytesCap;
  auto response = http_get(request);
  if (!response) return fail(response.error());
  if (bytes) {
    const int status = response->head.status;
    if (status < 200 || status > 299) return fail("the address answered " + std::to_string(status));
    std::string type(response->head.header("Content-Type").value_or(""));
    // Media types ignore case, so `Image/PNG` must pass as `image/png`; a missing header leaves an
    // empty string and is refused below.
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!type.starts_with("image/")) return fail("not a picture");
    // Long text is still useful when cut, but a cut picture is not, so this mode answers an error
    // instead.
    if (response->over_cap) return fail("the picture is larger than 20 MB");
    return json::binary(std::vector<std::uint8_t>(response->body.begin(), response->body.end()));
  }
  std::string_view body = response->body;
  if (body.size() > kWebGetBodyCap) body = body.substr(0, kWebGetBodyCap);
  ordered_json out;
  out["status"] = response->head.status;
  out["url"] = response->head.url;
  out["contentType"] = std::string(response->head.header("Content-Type").value_or(""));
  // Runs after the cut, which can split a multi-byte character: the broken tail is replaced too,
  // and the JSON string stays valid UTF-8.
  out["text"] = utf8_lossy(body);
  out["overCap"] = response->over_cap;
  return out;
}

void run_on_shell_worker(std::function<void()> job) {
  // Two threads: a lookup waits on the network, never on the processor. Never destroyed, so a
  // job still running at exit does not race the pool's teardown.
  static auto* pool = new boost::asio::thread_pool(2);
  boost::asio::post(*pool, std::move(job));
}

void answer_web_get(json args, Dispatcher::Reply reply) {
  run_on_shell_worker([args = std::move(args), reply = std::move(reply)] { reply(web_get(args)); });
}

void answer_updater_check(Dispatcher::Reply reply) {
  run_on_shell_worker([reply = std::move(reply)] { reply(updater_check()); });
}

}  // namespace wexa
