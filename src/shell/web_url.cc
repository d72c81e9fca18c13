#include "shell/web_url.h"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <memory>
#include <optional>

namespace wexa {
namespace {

constexpr std::size_t kMaxRequestsInChain = 5;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// What the URL standard strips from both ends: C0 controls and space.
std::string_view trim_url(std::string_view text) {
  auto is_trim = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_trim(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_trim(text.back())) text.remove_suffix(1);
  return text;
}

// The scheme of an absolute URL (letter, then letters, digits, '+', '-', '.', then ':'),
// lower-cased; nothing for text that has none.
std::optional<std::string> url_scheme(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(text[0])) return std::nullopt;
  for (char c : text.substr(1, colon - 1))
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
  return ascii_lower(text.substr(0, colon));
}

// Removes what the URL standard ignores anywhere (tab, line feed, carriage return), turns '\'
// into '/' after the scheme as it does for http(s), and percent-encodes, after the host, the
// bytes it encodes in path, query and fragment (spaces, controls, non-ASCII bytes and a few
// marks). libcurl then checks the rest and normalises scheme, host and port.
std::string prepare_web_url(std::string_view text, std::size_t scheme_end) {
  std::string out(text.substr(0, scheme_end + 1));
  std::size_t i = scheme_end + 1;
  auto ignored = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  // http(s) always has an authority: "http:a.test" and "http:///a.test" both mean a.test.
  out += "//";
  while (i < text.size() && (slash(text[i]) || ignored(text[i]))) ++i;
  for (; i < text.size() && !slash(text[i]) && text[i] != '?' && text[i] != '#'; ++i)
    if (!ignored(text[i])) out.push_back(text[i]);
  enum { Path, Query, Fragment } part = Path;
  constexpr char kHex[] = "0123456789ABCDEF";
  for (; i < text.size(); ++i) {
    char c = text[i];
    auto u = static_cast<unsigned char>(c);
    if (ignored(c)) continue;
    if (part == Path && c == '\\') c = '/';
    if (part == Path && c == '?') part = Query;
    else if (part != Fragment && c == '#') part = Fragment;
    bool encode = u <= 0x20 || u >= 0x7F || c == '"' || c == '<' || c == '>';
    if (part == Path) encode = encode || c == '`' || c == '{' || c == '}';
    if (part == Query) encode = encode || c == '\'';
    if (part == Fragment) encode = encode || c == '`';
    if (encode) {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The host as the URL standard writes it: UTS #46 mapping (lower case, width and compatibility
// forms folded) and punycode for international labels. libcurl's own conversion depends on
// the process locale, so ICU does it here.
std::optional<std::string> host_to_ascii(const std::string& host) {
  if (host.starts_with('[')) return ascii_lower(host);  // an IPv6 literal
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna(
      uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status),
      uidna_close);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t n = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()), out.data(),
                                     static_cast<int32_t>(out.size()), &info, &status);
  // The standard leaves hyphen placement and DNS lengths unchecked.
  constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0 || n <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, CurlFree>;

std::optional<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags) {
  char* out = nullptr;
  if (curl_url_get(url, part, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
  CurlText owned(out);
  return std::string(out);
}

}  // namespace

std::expected<std::string, std::string> check_web_url(std::string_view text) {
  std::string_view trimmed = trim_url(text);
  auto scheme = url_scheme(trimmed);
  if (!scheme) return std::unexpected("not a valid URL");
  // Any other scheme makes a valid URL by the URL standard; it is simply not a web address.
  if (*scheme != "http" && *scheme != "https") return std::unexpected("only http(s) URLs are allowed");

  std::string prepared = prepare_web_url(trimmed, scheme->size());
  UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, prepared.c_str(), 0) != CURLUE_OK)
    return std::unexpected("not a valid URL");
  auto host = get_part(url.get(), CURLUPART_HOST, 0);
  if (!host || host->empty()) return std::unexpected("not a valid URL");
  auto ascii_host = host_to_ascii(*host);
  if (!ascii_host) return std::unexpected("not a valid URL");
  if (curl_url_set(url.get(), CURLUPART_SCHEME, scheme->c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_HOST, ascii_host->c_str(), 0) != CURLUE_OK)
    return std::unexpected("not a valid URL");
  auto out = get_part(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (!out) return std::unexpected("not a valid URL");
  return *out;
}

std::expected<RedirectAction, std::string> redirect_policy(std::string_view target,
                                                           std::span<const std::string> requested) {
  if (requested.size() >= kMaxRequestsInChain) return std::unexpected("too many redirects");
  auto scheme = url_scheme(trim_url(target));
  if (scheme && (*scheme == "http" || *scheme == "https")) return RedirectAction::Follow;
  return RedirectAction::Stop;
}

}  // namespace wexa
