#pragma once
// Asks the running dev server which form of a page's route it serves. Only the dev server
// Wexa runs is ever asked: a page of the preview must not turn this into a scan of the
// services on this computer.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// {route, serverAnswered, unanswered}: the first of `routes` (each starting with "/") that the
/// server at `base` serves, or where its redirect points on that server. `base` must be plain
/// http on localhost, 127.0.0.1 or [::1] with no user name, at the port of the dev server this
/// process runs (that last rule lifted by set_http_allow_loopback, for tests); otherwise
/// "probe is dev-server only" and nothing is sent. Each request may take up to `limit`. When a
/// route answered 5xx (a page the server failed to build), `errorStatus` follows with the first
/// such status.
Result probe_routes(std::string_view base, const std::vector<std::string>& routes,
                    std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace wexa
