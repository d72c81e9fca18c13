#include "site/route_probe.h"

#include <mutex>
#include <optional>

#include "platform/http.h"
#include "site/dev_server/dev_server.h"

namespace wexa {
namespace {

constexpr const char* kDevServerOnly = "probe is dev-server only";

// The port the dev server announced, while it runs.
std::optional<std::uint16_t> running_dev_server_port() {
  auto& state = dev_server_state();
  std::lock_guard server_lock(state.server.mutex);
  if (!state.server.child || !state.server.child->process.poll_exit().running) return std::nullopt;
  std::lock_guard log_lock(state.log->mutex);
  return state.log->port;
}

bool is_dev_server_base(const std::string& base) {
  auto parts = url_parts(base);
  if (!parts || parts->scheme != "http" || !parts->user.empty()) return false;
  if (parts->host != "localhost" && parts->host != "127.0.0.1" && parts->host != "[::1]") return false;
  if (http_allow_loopback()) return true;
  auto port = running_dev_server_port();
  return port && std::to_string(*port) == parts->port;
}

bool is_visible_header_text(std::string_view value) {
  for (char c : value) {
    auto u = static_cast<unsigned char>(c);
    if (c != '\t' && (u < 32 || u > 126)) return false;
  }
  return true;
}

// The path on the same server a Location names: its own base taken off, never another host
// ("//x" is one).
std::optional<std::string> same_server_path(std::string_view location, std::string_view trimmed_base) {
  if (location.starts_with(trimmed_base)) location.remove_prefix(trimmed_base.size());
  if (location.empty() || !location.starts_with('/')) return std::nullopt;
  if (location != "/" && location.starts_with("//")) return std::nullopt;
  return std::string(location);
}

}  // namespace

Result probe_routes(std::string_view base_text, const std::vector<std::string>& routes,
                    std::chrono::milliseconds limit) {
  const std::string base(base_text);
  if (!is_dev_server_base(base)) return fail(kDevServerOnly);
  std::string_view trimmed = base;
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);

  std::optional<std::string> found;
  bool server_answered = false;
  bool unanswered = false;
  // A page the server failed to build answers 5xx with its error page: the preview says so
  // instead of showing that page, whose scripts may not run inside the preview's frame.
  std::optional<int> error_status;
  for (const auto& route : routes) {
    if (!route.starts_with('/')) continue;
    HttpRequest request;
    request.url = std::string(trimmed) + route;
    request.timeout = limit;
    request.dev_server = true;
    request.body_cap = 0;  // the status and Location are the whole answer
    auto response = http_get(request);
    if (!response) {
      unanswered = true;
      continue;
    }
    const int status = response->head.status;
    if (status >= 200 && status <= 299) {
      found = route;
      break;
    }
    if (status >= 300 && status <= 399) {
      auto location = response->head.header("location");
      if (location && is_visible_header_text(*location)) {
        if (auto path = same_server_path(*location, trimmed)) {
          found = std::move(path);
          break;
        }
      }
    }
    if (status >= 500 && status <= 599 && !error_status) error_status = status;
    server_answered = true;
  }

  ordered_json out;
  out["route"] = found ? ordered_json(*found) : ordered_json(nullptr);
  out["serverAnswered"] = server_answered || found.has_value();
  out["unanswered"] = unanswered;
  if (error_status) out["errorStatus"] = *error_status;
  return out;
}

}  // namespace wexa
