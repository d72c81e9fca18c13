#pragma once
// Checks of web addresses before anything is fetched or opened.
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace wexa {

/// The normalised http(s) URL (trimmed; scheme and host lower-cased; default port dropped;
/// empty path written "/"; spaces and other characters percent-encoded; an international host
/// in punycode), "not a valid URL", or "only http(s) URLs are allowed".
std::expected<std::string, std::string> check_web_url(std::string_view text);

enum class RedirectAction { Follow, Stop };

/// Whether to follow a redirect to the absolute URL `target` after the URLs `requested` so far
/// in this chain (the first request included): Follow for http(s), Stop (the redirect itself is
/// the answer) for any other scheme, "too many redirects" once 5 URLs were requested.
std::expected<RedirectAction, std::string> redirect_policy(std::string_view target,
                                                           std::span<const std::string> requested);

}  // namespace wexa
