/*
 * Turns a vault's file list into three hash maps and answers link lookups from them, next to
 * purely textual path helpers that never touch the disk. Keys go through unicode_lower when the
 * index is built and again when it is queried, so both sides must fold alike; the stored values
 * keep the listed spelling. Expected misses come back as nullopt.
 */
#include "links/note_index.h"

#include <algorithm>

#include "shell/unicode_chars.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

// Without a '/', rfind gives npos and adding 1 wraps to 0, so the whole path is returned.
std::string_view last_segment(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The byte-order tie-break makes the answer independent of listing order.
std::optional<std::string> shortest(const std::vector<std::string>& candidates) {
  auto best = std::min_element(candidates.begin(), candidates.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  if (best == candidates.end()) return std::nullopt;
  return *best;
}

// The -1 lets percent_decode tell a non-hex character from the digit 0.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view file_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

NoteIndex build_note_index(const std::vector<std::string>& files) {
  NoteIndex index;
  index.paths.reserve(files.size());
  for (const auto& file : files) {
    std::string key = unicode_lower(file);
    // This view points into key, so both uses of it must come before key is moved into paths.
    const std::string_view name = last_segment(key);
    index.names[std::string(name)].push_back(file);
    index.stems[std::string(file_stem(name))].push_back(file);
    index.paths.insert_or_assign(std::move(key), file);
  }
  return index;
}

std::optional<std::string> resolve_by_name(const NoteIndex& index, std::string_view name) {
  const std::string key = unicode_lower(name);
  if (auto it = index.names.find(key); it != index.names.end()) return shortest(it->second);
  if (auto it = index.stems.find(key); it != index.stems.end()) return shortest(it->second);
  return std::nullopt;
}

std::optional<std::string> resolve_note_path(const NoteIndex& index, std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::string key = unicode_lower(path);
  // A path of slashes alone is empty by now and names no note.
  if (key.empty()) return std::nullopt;
  if (auto it = index.paths.find(key); it != index.paths.end()) return it->second;
  if (last_segment(key).find('.') != std::string_view::npos) return std::nullopt;
  for (const char* ext : {"md", "mdx", "markdown"})
    for (const char* form : {".", "/index."})
      if (auto it = index.paths.find(key + form + ext); it != index.paths.end()) return it->second;
  return std::nullopt;
}

std::optional<std::string> join_vault_path(std::string_view base, std::string_view target) {
  std::vector<std::string_view> parts;
  // With climb off, "." and ".." in the base are kept as ordinary segments; only the target can
  // climb.
  auto split_into = [&parts](std::string_view text, bool climb) -> bool {
    while (!text.empty()) {
      const std::size_t slash = text.find('/');
      const std::string_view seg = text.substr(0, slash);
      text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
      if (seg.empty() || (climb && seg == ".")) continue;
      if (climb && seg == "..") {
        // For base "a" and target "../../c", the first ".." removes "a" and the second finds
        // nothing left, so the join fails.
        if (parts.empty()) return false;
        parts.pop_back();
        continue;
      }
      parts.push_back(seg);
    }
    return true;
  };
  if (target.empty() || !target.starts_with('/')) split_into(base, false);
  if (!split_into(target, true) || parts.empty()) return std::nullopt;
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

std::string normalize_rel_path(std::string_view text) {
  std::string out(text);
  // Runs before the prefixes are stripped, so a leading ".\" is removed as "./" is.
  std::replace(out.begin(), out.end(), '\\', '/');
  std::string_view v = out;
  while (v.starts_with("./")) v.remove_prefix(2);
  while (v.starts_with('/')) v.remove_prefix(1);
  return std::string(v);
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist: in "a%2" the '%' is at 1 and 1 + 2 is not below 3, so it is copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  // UTF-8 is checked only once all bytes are assembled, since one character may span escapes:
  // %C3%A9 is a single é.
  return utf8_lossy(bytes);
}

bool is_image_name(std::string_view target) {
  // The fragment is cut before decoding, so an escaped %23 remains part of the name.
  std::string decoded = percent_decode(trim_white_space(target.substr(0, target.find('#'))));
  const std::string_view seg = last_segment(decoded);
  const std::size_t dot = seg.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(seg.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* image : {"avif", "bmp", "gif", "jpeg", "jpg", "png", "svg", "webp"})
    if (ext == image) return true;
  return false;
}

}  // namespace wexa
