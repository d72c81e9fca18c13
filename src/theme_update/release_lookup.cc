/*
 * Looks up the newest version of a theme and compares it with the one the site has. theme_check
 * resolves the site path, detects the theme and hands it to fetch_latest_version, which asks
 * GitHub or a release server; failures come back as a sentence for the user. The repository and
 * host can come from the site's own text, so they are checked character by character before an
 * address is built from them. Version texts are reduced to at most three numbers for comparing,
 * while the text shown keeps its suffix.
 */
#include "theme_update/release_lookup.h"

#include <arpa/inet.h>

#include <charconv>

#include <fmt/format.h>

#include "shell/unicode_chars.h"
#include "shell/web_url.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// A JSON reply is small; anything larger is not one Wexa can read.
constexpr std::size_t kJsonCap = std::size_t{1} << 20;
constexpr std::chrono::seconds kLookupTimeout{20};

// Says that nothing was asked, so it may be returned only before http_get is called, as the
// callers here do.
std::string source_refused(std::string_view what) {
  return fmt::format("This site names its theme's release source as {}, which Wexa cannot use, so it asked nothing.",
                     what);
}

bool repo_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Refuses "." and ".." on their own because their characters would pass repo_char, yet as path
// segments they would change which address is meant.
bool repo_part(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part)
    if (!repo_char(c)) return false;
  return true;
}

// Walks the labels between dots, each 1 to 63 characters with no hyphen at either end, in a name
// of at most 253. An empty label is refused, so "a..b" and "a." both fail.
bool dns_name(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = name.find('.', start);
    std::string_view label = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The length limit stops long digit runs early, and the end check refuses trailing text such as
// "80x". "99999" parses but lies above 65535.
bool port_text(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

// Takes a bracketed IPv6 address, an IPv4 address or a DNS name, each with an optional port. For
// "[::1]:8443" the address is "::1" and the rest is ":8443". A bare "::1" is refused: it splits at
// its first colon, and ":1" is no port.
bool host_text(std::string_view host) {
  if (host.starts_with('[')) {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    // inet_pton needs a null-terminated string, which a view into the host does not give.
    std::string inside(host.substr(1, close - 1));
    in6_addr v6;
    if (inet_pton(AF_INET6, inside.c_str(), &v6) != 1) return false;
    std::string_view rest = host.substr(close + 1);
    return rest.empty() || (rest.starts_with(':') && port_text(rest.substr(1)));
  }
  std::size_t colon = host.find(':');
  // Without a colon the count is npos, so the name is the whole host.
  std::string_view name = host.substr(0, colon);
  if (colon != std::string_view::npos && !port_text(host.substr(colon + 1))) return false;
  std::string copy(name);
  in_addr v4;
  return inet_pton(AF_INET, copy.c_str(), &v4) == 1 || dns_name(name);
}

// Gives 0 for a piece that is empty, not wholly digits or too large for 64 bits: "3beta" and
// "18446744073709551616" both count as 0.
std::uint64_t version_piece(std::string_view piece) {
  std::uint64_t value = 0;
  if (piece.empty()) return 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

// Cuts at ".", "-" and "+" and stops after three pieces, so "1.2.3-beta.1" becomes 1, 2, 3. An
// upper-case "V" is not dropped: "V1.5" becomes 0, 5. The result has at least one number, even for
// empty text.
std::vector<std::uint64_t> version_numbers(std::string_view text) {
  text = trim_white_space(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  while (numbers.size() < 3) {
    std::size_t cut = text.find_first_of(".-+", start);
    numbers.push_back(version_piece(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start)));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return numbers;
}

// Turns a failed request, an oversized body and invalid JSON into null, so callers need just one
// is_object() test. Parsing runs with exceptions off and marks bad input as discarded instead.
nlohmann::json parse_reply(const std::expected<HttpResponse, std::string>& response) {
  if (!response || response->over_cap) return nullptr;
  nlohmann::json body = nlohmann::json::parse(response->body, nullptr, false);
  return body.is_discarded() ? nlohmann::json(nullptr) : body;
}

// Only status 200 is read for a tag; the other statuses choose their sentence without looking at
// the body. A tag that is missing, not a string or empty once cleaned falls through to the
// unreadable-reply sentence.
std::expected<std::string, std::string> latest_on_github(const DetectedTheme& theme, const ThemeEndpoints& endpoints) {
  auto url = github_repo_url(theme.source, endpoints, "/releases/latest");
  if (!url) return std::unexpected(url.error());
  HttpRequest request = theme_request(*url, kLookupTimeout, kJsonCap);
  request.headers.push_back({"Accept", "application/vnd.github+json"});
  auto response = http_get(request);
  if (!response) return std::unexpected(std::string(kThemeUnreachable));
  const int status = response->head.status;
  if (status == 200) {
    nlohmann::json body = parse_reply(response);
    if (body.is_object()) {
      auto tag = body.find("tag_name");
      if (tag != body.end() && tag->is_string())
        if (auto clean = clean_release_tag(tag->get_ref<const std::string&>())) return *clean;
    }
    return std::unexpected(std::string("GitHub sent a reply Wexa could not read."));
  }
  if (status == 403 || status == 429) return std::unexpected(std::string(kGitHubRateLimited));
  if (status == 404) return std::unexpected(fmt::format("{} has no releases yet.", theme.name));
  return std::unexpected(fmt::format("GitHub answered {}. Try again in a minute.", status));
}

// Unlike the GitHub lookup, this returns the version trimmed but with any leading "v" kept, so "
// v2.0 " gives "v2.0".
std::expected<std::string, std::string> latest_on_server(const DetectedTheme& theme, const ThemeEndpoints& endpoints) {
  auto base = release_server_base(theme.source, endpoints);
  if (!base) return std::unexpected(base.error());
  // The product is encoded because it may hold "&" or blanks, which would otherwise alter the
  // query.
  auto url = check_web_url(*base + "/latest?product=" + form_encode(theme.source.product));
  if (!url) return std::unexpected(source_refused(theme.source.host));
  auto response = http_get(theme_request(*url, kLookupTimeout, kJsonCap));
  if (!response) return std::unexpected(std::string(kThemeUnreachable));
  const int status = response->head.status;
  // Parsed before the status is looked at, because a failing reply may carry an "error" text that
  // is passed on to the user.
  nlohmann::json body = parse_reply(response);
  if (status == 200) {
    if (body.is_object()) {
      auto version = body.find("version");
      if (version != body.end() && version->is_string()) {
        std::string_view v = trim_white_space(version->get_ref<const std::string&>());
        if (!v.empty()) return std::string(v);
      }
    }
    return std::unexpected(std::string("The update server sent a reply Wexa could not read."));
  }
  // Decided ahead of the "error" text, so a 404 with an error body still reads as nothing
  // published.
  if (status == 400 || status == 404)
    return std::unexpected(fmt::format("No {} updates have been published yet.", theme.name));
  if (body.is_object()) {
    auto error = body.find("error");
    if (error != body.end() && error->is_string()) return std::unexpected(error->get<std::string>());
  }
  return std::unexpected(std::string("The update server could not answer. Try again in a minute."));
}

}  // namespace

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  auto x = version_numbers(a), y = version_numbers(b);
  // The shorter list is filled up with zeros, so "2" equals "2.0.0". The first difference decides:
  // 1.10.0 is above 1.9.9 because 10 is greater than 9 as a number.
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    std::uint64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p <=> q;
  }
  return std::strong_ordering::equal;
}

std::optional<std::string> clean_release_tag(std::string_view tag) {
  tag = trim_white_space(tag);
  while (tag.starts_with('v')) tag.remove_prefix(1);
  if (tag.empty()) return std::nullopt;
  return std::string(tag);
}

std::string form_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned so that the shift below gives an index from 0 to 15. A character
  // of several bytes is written byte by byte: "é" becomes "%C3%A9".
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::expected<std::string, std::string> github_repo_url(const ThemeSource& source, const ThemeEndpoints& endpoints,
                                                        std::string_view tail) {
  const std::string& repo = source.repo;
  std::size_t slash = repo.find('/');
  // Splits at the first slash. A second one lands in the name part, where repo_char refuses it, so
  // "a/../b" fails on "../b".
  if (slash == std::string::npos || !repo_part(std::string_view(repo).substr(0, slash)) ||
      !repo_part(std::string_view(repo).substr(slash + 1)))
    return std::unexpected(source_refused(repo));
  return endpoints.github_api + "/repos/" + repo + std::string(tail);
}

std::expected<std::string, std::string> release_server_base(const ThemeSource& source,
                                                            const ThemeEndpoints& endpoints) {
  // A configured base stands in for built-in sources alone and skips the host check; a host named
  // by the site goes through host_text and is reached over https.
  if (source.built_in && endpoints.releases_base) return *endpoints.releases_base;
  std::string_view host = source.host;
  while (host.ends_with('/')) host.remove_suffix(1);
  // The sentence quotes the host as the site wrote it, with the slashes that were just dropped.
  if (!host_text(host)) return std::unexpected(source_refused(source.host));
  return "https://" + std::string(host);
}

HttpRequest theme_request(std::string url, std::chrono::seconds timeout, std::size_t body_cap) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers.push_back({"User-Agent", wexa_user_agent()});
  request.timeout = timeout;
  request.redirects = RedirectMode::Default;
  request.body_cap = body_cap;
  return request;
}

std::expected<std::string, std::string> fetch_latest_version(const DetectedTheme& theme,
                                                             const ThemeEndpoints& endpoints) {
  return theme.source.is_github() ? latest_on_github(theme, endpoints) : latest_on_server(theme, endpoints);
}

// Each step returns on failure before the next begins, so a path that is refused or a theme that
// is not recognised causes no request.
Result theme_check(std::string_view root, const std::optional<std::string>& choice, const ThemeEndpoints& endpoints) {
  auto resolved = resolve_project_path(root);
  if (!resolved) return fail(resolved.error());
  auto theme = detect_theme(*resolved, choice);
  if (!theme) return fail("Wexa does not know which theme this site is built on.");
  auto latest = fetch_latest_version(*theme, endpoints);
  if (!latest) return fail(latest.error());
  ordered_json out = ordered_json::object();
  out["current"] = theme->version;
  out["latest"] = *latest;
  // Equal counts as not newer: a latest "1.2.3-hotfix" on a site at "1.2.3" gives false, since
  // suffixes are not compared.
  out["newer"] = compare_versions(*latest, theme->version) == std::strong_ordering::greater;
  return out;
}

}  // namespace wexa
