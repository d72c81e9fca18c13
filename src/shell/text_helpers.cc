#include "shell/text_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace wexa {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
      .toUTF8String(out);
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<int32_t>(bytes.size());
  // Runs of ASCII, most of a note, are passed over at once.
  for (std::size_t i = next_non_ascii(bytes, 0); i < bytes.size(); i = next_non_ascii(bytes, i)) {
    auto at = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(s, at, n, c);
    if (c < 0) return false;
    i = static_cast<std::size_t>(at);
  }
  return true;
}

std::size_t next_non_ascii(std::string_view text, std::size_t from) {
  // Sixteen bytes at a time where SSE2 is there, then eight: the lowest byte with its top bit
  // set is the answer (x86 and the other targets are little-endian).
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i))));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const std::uint64_t high = word & 0x8080808080808080ull;
    if (high == 0) continue;
    if constexpr (std::endian::native == std::endian::little) return i + static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
    break;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
  return text.size();
}

std::size_t append_ascii_lower_run(std::string_view text, std::size_t from, std::string& out) {
  // One pass: each block of sixteen bytes is looked at, lowered and stored at once, until one
  // holds a byte that is not ASCII; its bytes before that one follow singly.
  const std::size_t base = out.size();
  const std::size_t n = text.size() - from;
  const char* src = text.data() + from;
  std::size_t done = 0;
  out.resize_and_overwrite(base + n, [&](char* p, std::size_t) {
    char* dst = p + base;
#if defined(__SSE2__)
    const __m128i before_a = _mm_set1_epi8('A' - 1);
    const __m128i after_z = _mm_set1_epi8('Z' + 1);
    const __m128i bit = _mm_set1_epi8(0x20);
    for (; done + 16 <= n; done += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done));
      if (_mm_movemask_epi8(x) != 0) break;
      const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, before_a), _mm_cmplt_epi8(x, after_z));
      x = _mm_or_si128(x, _mm_and_si128(upper, bit));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done), x);
    }
#endif
    for (; done < n && static_cast<unsigned char>(src[done]) < 0x80; ++done)
      dst[done] = src[done] >= 'A' && src[done] <= 'Z' ? static_cast<char>(src[done] - 'A' + 'a') : src[done];
    return base + done;
  });
  return from + done;
}

void append_unicode_lower(std::string_view text, std::string& out) {
  // ASCII text lower-cases the same byte for byte, without the round trip through UTF-16.
  if (next_non_ascii(text, 0) == text.size()) {
    append_ascii_lower_run(text, 0, out);
    return;
  }
  // Under the root locale the full lower-case mapping of a character is its simple one, save
  // İ (to "i̇") and Σ, whose form hangs on the letters around it: valid text without Σ is
  // mapped character by character, also without the round trip, its runs of ASCII at once.
  if (text.find("\xCE\xA3") == std::string_view::npos && is_valid_utf8(text)) {
    out.reserve(out.size() + text.size() + 8);
    for (std::size_t i = append_ascii_lower_run(text, 0, out); i < text.size(); i = append_ascii_lower_run(text, i, out)) {
      UChar32 c;
      U8_NEXT_UNSAFE(text.data(), i, c);
      if (c == 0x130) {
        out += "i\xCC\x87";
      } else {
        char bytes[U8_MAX_LENGTH];
        std::size_t n = 0;
        U8_APPEND_UNSAFE(bytes, n, u_tolower(c));
        out.append(bytes, n);
      }
    }
    return;
  }
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  u.toUTF8String(out);
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  append_unicode_lower(text, out);
  return out;
}

std::optional<std::string> read_text_limited(const std::filesystem::path& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buf[65536];
  while (bytes.size() < limit) {
    std::size_t want = std::min(sizeof buf, limit - bytes.size());
    ssize_t got = ::read(fd, buf, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  std::string text = utf8_lossy(bytes);
  if (text.starts_with(kBom)) text.erase(0, kBom.size());
  return text;
}

std::optional<std::string> config_marker_name(std::string_view line) {
  constexpr std::string_view kMarker = "[CONFIG:";
  auto at = line.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  auto rest = line.substr(at + kMarker.size());
  auto end = rest.find(']');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  auto name = rest.substr(0, end);
  for (char c : name)
    if (!is_ascii_word(c)) return std::nullopt;
  return std::string(name);
}

std::optional<std::size_t> find_line_comment(std::string_view line) {
  if (line.size() < 2) return std::nullopt;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      if (c == '\\') ++i;  // the escaped byte never closes the string
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') return i;
    if (c == '"' || c == '\'') quote = c;
  }
  return std::nullopt;
}

std::optional<std::size_t> js_key_value_start(std::string_view line) {
  const auto* s = reinterpret_cast<const uint8_t*>(line.data());
  const auto n = static_cast<int32_t>(line.size());
  int32_t i = 0;
  while (i < n) {
    int32_t next = i;
    UChar32 c;
    U8_NEXT(s, next, n, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    i = next;
  }
  std::size_t pos = static_cast<std::size_t>(i);
  if (pos == line.size()) return std::nullopt;

  char first = line[pos];
  if (first == '"' || first == '\'') {
    auto close = line.find(first, pos + 1);
    if (close == std::string_view::npos) return std::nullopt;
    pos = close + 1;
  } else {
    std::size_t start = pos;
    while (pos < line.size() && (is_ascii_word(line[pos]) || line[pos] == '$')) ++pos;
    if (pos == start || pos == line.size()) return std::nullopt;
  }

  while (pos < line.size() && line[pos] == ' ') ++pos;
  if (pos >= line.size() || line[pos] != ':' || pos + 1 == line.size()) return std::nullopt;
  ++pos;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos == line.size() || line[pos] == '\r') return std::nullopt;
  return pos;
}

std::string strip_ansi(std::string_view text) {
  // ESC and ASCII letters are single bytes that never occur inside a multi-byte UTF-8
  // character, so working on bytes drops exactly the same characters.
  std::string out;
  out.reserve(text.size());
  bool in_escape = false;
  for (char c : text) {
    if (in_escape) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) in_escape = false;
      continue;
    }
    if (c == '\x1b') in_escape = true;
    else out.push_back(c);
  }
  return out;
}

std::vector<std::string> non_blank_lines(std::string_view text) {
  std::vector<std::string> out;
  for (auto line : split_lines_keeping_ends(text)) {
    if (line.ends_with('\n')) {
      line.remove_suffix(1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    const auto* s = reinterpret_cast<const uint8_t*>(line.data());
    const auto n = static_cast<int32_t>(line.size());
    bool blank = true;
    for (int32_t i = 0; i < n && blank;) {
      UChar32 c;
      U8_NEXT(s, i, n, c);
      // An invalid sequence is something, not white space.
      blank = c >= 0 && u_isUWhiteSpace(c);
    }
    if (!blank) out.emplace_back(line);
  }
  return out;
}

std::string last_lines(const std::vector<std::string>& lines, std::size_t count) {
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += lines[i];
  }
  return out;
}

std::vector<std::string_view> split_lines_keeping_ends(std::string_view body) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < body.size();) {
    auto nl = body.find('\n', at);
    std::size_t end = nl == std::string_view::npos ? body.size() : nl + 1;
    lines.push_back(body.substr(at, end - at));
    at = end;
  }
  return lines;
}

}  // namespace wexa
