#pragma once
// What a failed fetch means for the user: network, sign-in, rights or address.
#include <string>
#include <string_view>

namespace wexa {

struct FetchFailure {
  std::string outcome;  // "access", "auth", "not-found", "offline" or "failed"
  std::string message;  // names the remote
};

/// Reads git's text of a failed fetch (git_output_text); the first matching category wins.
FetchFailure classify_fetch_failure(std::string_view output, std::string_view remote);

}  // namespace wexa
