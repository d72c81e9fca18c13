/*
 * Sorts git's text from a failed fetch into one outcome and a sentence naming the remote. The text
 * is lower-cased once, then tried against lists of phrases from the most specific cause to the
 * least, and the first hit returns. The order of the blocks is therefore part of the result.
 */
#include "git/fetch_failure.h"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

#include "shell/text_helpers.h"

namespace wexa {
namespace {

bool has_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

}  // namespace

FetchFailure classify_fetch_failure(std::string_view output, std::string_view remote) {
  // Needles must be written in lower case to match. Bytes that are not UTF-8 are dealt with before
  // the case change.
  const auto text = unicode_lower(utf8_lossy(output));
  const std::string_view t = text;
  // The repository's name stands between "permission to" and "denied to", so the two are looked
  // for apart.
  if (has_any(t, {"write access to repository not granted", "returned error: 403"}) ||
      (has_any(t, {"permission to"}) && has_any(t, {"denied to"})))
    return {"access", fmt::format("Git signed in to {}, but that account does not have access to this "
                                  "repository. If it belongs to a different GitHub account, sign git in "
                                  "as that account for this folder, check that `git fetch` works in a "
                                  "terminal, then try again.",
                                  remote)};
  // The bracket after "publickey" is left open because ssh may list further methods there.
  if (has_any(t, {"authentication failed", "could not read username", "could not read password",
                  "terminal prompts disabled", "permission denied (publickey",
                  "invalid username or password", "invalid credentials", "returned error: 401",
                  "access denied", "logon failed", "host key verification failed"}))
    return {"auth", fmt::format("Git could not sign in to {}. Wexa pulls with your own git credentials, "
                                "so check that `git fetch` works in a terminal in this folder, then try "
                                "again.",
                                remote)};
  // Reached only when no sign-in phrase was found, so output with both counts as "auth".
  if (has_any(t, {"repository not found", "does not appear to be a git repository", "returned error: 404"}))
    return {"not-found",
            fmt::format("The repository at {} was not found, or your git account cannot see it.", remote)};
  if (has_any(t, {"could not resolve host", "could not resolve hostname", "failed to connect",
                  "connection timed out", "operation timed out", "connection refused",
                  "network is unreachable", "no route to host", "temporary failure in name resolution",
                  "could not connect", "unable to connect"}))
    return {"offline", fmt::format("Could not reach {}. Check your internet connection and try again.", remote)};
  // Empty output ends here too.
  return {"failed", fmt::format("Git could not fetch from {}.", remote)};
}

}  // namespace wexa
