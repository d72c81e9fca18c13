#pragma once
// The check of a note's web links: each distinct link is asked for its head over HTTP, and
// answers the status that came back or a short reason why nothing did.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/result.h"

namespace wexa {

struct LinkCheck {
  std::string url;  // exactly as given
  std::uint16_t status = 0;
  /// "" when answered; else "not a web address", "no answer within 10 seconds", "could not
  /// connect", "could not be reached" or "a local or private address, not checked".
  std::string error;
};

/// The first 100 distinct texts of `urls`, checked in batches of 8 threads: HEAD, then GET
/// when HEAD answered 400 or above. `timeout` is per request; only tests shorten it.
std::vector<LinkCheck> check_links(const std::vector<std::string>& urls,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// The check_external_links command: [{url, status, error}].
Result check_external_links(const std::vector<std::string>& urls);

}  // namespace wexa
