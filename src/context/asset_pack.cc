/*
 * Turns file bytes into what an asset table entry needs and back again: a zlib stream, a script
 * hash for the policy, and a content type taken from the file name. Compression and inflation are
 * a pair, joined by the original size, which the caller must keep beside the stream because
 * inflation uses it both as buffer size and as a check. Script detection rests on the content
 * type, so the two cannot disagree.
 */
#include "context/asset_pack.h"

#include <glib.h>
#include <zlib.h>

#include <array>
#include <utility>

namespace wexa {

std::string deflate_bytes(std::string_view bytes) {
  // The worst-case size goes in as the room available; compress2 overwrites it with the length
  // written, to which the buffer is then cut.
  uLongf bound = compressBound(bytes.size());
  std::string out(bound, '\0');
  // An empty result means failure. It cannot be mistaken for a stream, since even empty input
  // gives a zlib header and checksum.
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(bytes.data()),
                bytes.size(), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(bound);
  return out;
}

std::optional<std::string> inflate_bytes(std::string_view compressed, std::size_t size) {
  std::string out(size, '\0');
  // Goes in as the room available and comes back as the bytes written. For a stream of 17 bytes, a
  // `size` of 16 makes uncompress fail for lack of room, while 18 succeeds with 17 written and is
  // refused by the comparison.
  uLongf got = size;
  // uncompress wants a non-null destination even for an empty file.
  Bytef empty = 0;
  Bytef* dest = size == 0 ? &empty : reinterpret_cast<Bytef*>(out.data());
  if (uncompress(dest, &got, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
      got != size)
    return std::nullopt;
  return out;
}

std::string script_hash_source(std::string_view bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  std::array<guint8, 32> digest{};
  gsize len = digest.size();
  g_checksum_get_digest(sum, digest.data(), &len);
  g_checksum_free(sum);
  // GLib allocates this text, so it is copied into `source` before g_free releases it.
  gchar* b64 = g_base64_encode(digest.data(), len);
  std::string source = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return source;
}

namespace {

std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/readme" has no extension,
  // "/v1.2/a.css" has "css".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"txt", "text/plain; charset=utf-8"},
      {"dic", "text/plain; charset=utf-8"},
      {"aff", "text/plain; charset=utf-8"},
  };
  std::string_view ext = extension_of(path);
  // The comparison is case-sensitive, so "logo.PNG" falls through to the generic binary type.
  for (const auto& [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

bool is_script_path(std::string_view path) { return content_type_for(path) == "text/javascript"; }

}  // namespace wexa
