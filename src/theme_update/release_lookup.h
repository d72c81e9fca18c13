#pragma once
// Asking a theme's release source for its newest version, the order of version texts, and the
// request building shared with the download: every request goes through the core's one HTTP
// client with the theme User-Agent, and site text never reshapes a request.
#include <chrono>
#include <compare>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "context/endpoints.h"
#include "platform/http.h"
#include "shell/result.h"
#include "theme_update/detect.h"

namespace wexa {

inline constexpr const char* kThemeUnreachable =
    "Wexa could not reach the theme's update server. Check your connection and try again.";
inline constexpr const char* kGitHubRateLimited = "GitHub is limiting requests from this network. Try again in an hour.";

/// The order of `a` against `b` by their first three numbers ("v" prefixes dropped, suffixes
/// after the third number ignored, an unreadable piece counting as 0).
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

/// The tag trimmed and without leading lower-case "v"; nothing when that leaves it empty.
std::optional<std::string> clean_release_tag(std::string_view tag);

/// "key=value" form encoding of one value: letters, digits and "*-._" stay, a blank is "+".
std::string form_encode(std::string_view text);

/// The GitHub API address of `tail` ("/releases/latest") for the source's repository, or the
/// release-source sentence when the repository text is not owner/name.
std::expected<std::string, std::string> github_repo_url(const ThemeSource& source, const ThemeEndpoints& endpoints,
                                                        std::string_view tail);

/// The release server's base address (no trailing "/"), or the release-source sentence when
/// the host is no DNS name or IP with an optional port.
std::expected<std::string, std::string> release_server_base(const ThemeSource& source,
                                                            const ThemeEndpoints& endpoints);

/// A GET with the theme User-Agent, the whole-request time limit and a body cap.
HttpRequest theme_request(std::string url, std::chrono::seconds timeout, std::size_t body_cap);

/// The newest published version of the theme, or one sentence for the user.
std::expected<std::string, std::string> fetch_latest_version(const DetectedTheme& theme,
                                                             const ThemeEndpoints& endpoints = theme_endpoints());

/// {current, latest, newer} for the site at `root` (resolved and confined here).
Result theme_check(std::string_view root, const std::optional<std::string>& choice,
                   const ThemeEndpoints& endpoints = theme_endpoints());

}  // namespace wexa
