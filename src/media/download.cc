/*
 * Downloads one image and stores it under a name made from a hint. The address is checked first,
 * then a callback judges the response head and picks the file extension, and last the body is
 * checked before it is written. The extension is the state shared between callback and caller. The
 * first check that fails ends the download with its message, and nothing is written.
 */
#include "media/download.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "media/new_image.h"
#include "platform/http.h"
#include "shell/file_names.h"
#include "shell/web_url.h"
#include "vault/data_files.h"

namespace wexa {
namespace {

// Changes A to Z only, whatever the locale; other bytes pass through untouched.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The value of Content-Type before its first ';', trimmed and lower-cased; empty when absent or
// when it holds bytes outside visible ASCII other than tab.
std::string media_type(const ResponseHead& head) {
  auto value = head.header("content-type");
  if (!value) return "";
  for (char c : *value) {
    auto u = static_cast<unsigned char>(c);
    if ((u < 32 || u > 126) && c != '\t') return "";
  }
  return ascii_lower(trim_ascii(value->substr(0, value->find(';'))));
}

std::optional<std::string> extension_of_type(std::string_view type) {
  if (type == "image/png") return "png";
  if (type == "image/jpeg" || type == "image/jpg") return "jpg";
  if (type == "image/gif") return "gif";
  if (type == "image/webp") return "webp";
  if (type == "image/avif") return "avif";
  return std::nullopt;
}

std::expected<std::string, std::string> extension_of_address(std::string_view url) {
  // Query and fragment go first, since they may hold slashes and dots of their own:
  // `pics/Cat.JPG?f=a/b.c` gives "jpg".
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view segment = url.substr(url.find_last_of('/') + 1);
  auto dot = segment.find_last_of('.');
  const std::string unknown = "could not determine image type";
  if (dot == std::string_view::npos || dot + 1 == segment.size()) return std::unexpected(unknown);
  std::string ext = ascii_lower(segment.substr(dot + 1));
  // One to five letters or digits pass. Whether they name an image type is left to the caller.
  if (ext.size() > 5) return std::unexpected(unknown);
  for (char c : ext)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::unexpected(unknown);
  return ext;
}

bool looks_like_markup(std::string_view body) {
  auto first = body.find_first_not_of(" \t\n\f\r");
  return first != std::string_view::npos && body[first] == '<';
}

}  // namespace

Result download_image(std::string_view vault, std::string_view rel_dir, std::string_view name_hint,
                      std::string_view url, std::chrono::milliseconds timeout) {
  auto address = check_web_url(url);
  if (!address) return fail(address.error());

  // Captured by reference and set while the request runs, so it must be declared outside the
  // callback; it is read again when the file is named.
  std::string ext;
  HttpRequest request;
  request.url = *address;
  request.timeout = timeout;
  request.redirects = RedirectMode::Policy;
  request.body_cap = kImageCap;
  // Everything that can be judged from the status and headers is, before the body is read.
  request.check_head = [&](const ResponseHead& head) -> std::optional<std::string> {
    if (head.status < 200 || head.status > 299) return "download failed: HTTP " + http_status_text(head.status);
    const std::string type = media_type(head);
    // Comes before the next test, which would let image/svg+xml through as an image.
    if (type.find("svg") != std::string::npos) return "SVG images cannot be downloaded into the project.";
    // A missing type and application/octet-stream say nothing about the content, so both pass and
    // the address must supply the extension.
    if (!type.empty() && !type.starts_with("image/") && type != "application/octet-stream")
      return "that link is not an image (" + type + ")";
    // Refuses early on the announced length. A response without one goes on, and `body_cap` limits
    // what is read.
    if (auto length = head.content_length(); length && *length > kImageCap)
      return fmt::format("image too large ({} bytes, cap is 20 MB)", *length);
    // A listed type wins over the address: image/png served from `pic.php` is saved as png.
    if (auto known = extension_of_type(type)) {
      ext = *known;
    } else {
      // Uses the address that was requested, not one reached through a redirect.
      auto derived = extension_of_address(*address);
      if (!derived) return derived.error();
      ext = *derived;
    }
    // Applies to both sources of the extension. An octet-stream at `logo.svg` passes the type
    // tests and is stopped here.
    if (ext == "svg" || !is_image_extension(ext)) return "image type not allowed: ." + ext;
    return std::nullopt;
  };

  auto response = http_get(request);
  if (!response) return fail(response.error());
  // An oversized body arrives as a response with a flag, not as an error, so it needs its own test
  // before the write.
  if (response->over_cap) return fail("image exceeds the 20 MB cap");
  if (response->body.empty()) return fail("empty response body");
  // Catches a web page delivered under an image type or without any type.
  if (looks_like_markup(response->body)) return fail("that link returned markup, not an image");

  return write_binary_file(vault, rel_dir, slugify(name_hint) + "." + ext, response->body);
}

}  // namespace wexa
