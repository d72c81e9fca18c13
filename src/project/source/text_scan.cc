#include "project/source/text_scan.h"

#include <string.h>

#include <array>

namespace wexa {

namespace {

// Bytes that may open a literal or a comment; everything else is copied in runs.
constexpr auto kOpeners = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'"', '\'', '`', '/', '<'}) t[c] = true;
  return t;
}();

}  // namespace

std::string strip_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* s = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = i;
    while (run < n && !kOpeners[static_cast<unsigned char>(s[run])]) ++run;
    out.append(s + i, run - i);
    i = run;
    if (i >= n) break;
    char c = s[i];
    if (c == '"' || c == '\'' || c == '`') {
      // A literal: copied whole. A backslash takes the next byte with it; the continuation
      // bytes of a multi-byte character are never quotes, so copying by bytes is exact.
      std::size_t j = i + 1;
      while (j < n && s[j] != c) j += (s[j] == '\\') ? 2 : 1;
      std::size_t end = j < n ? j + 1 : n;
      out.append(s + i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      auto close = find_text(text, "*/", i + 2);
      if (close == std::string_view::npos) break;
      i = close + 2;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      auto eol = text.find('\n', i + 2);
      if (eol == std::string_view::npos) break;
      i = eol;  // the line feed itself stays
    } else if (c == '<' && text.compare(i, 4, "<!--") == 0) {
      // The search starts after the opener, so "<!-->" or "<!--->" is not closed by its own dashes.
      auto close = find_text(text, "-->", i + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  if (text.size() - from < needle.size()) return std::string_view::npos;
  const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  if (!hit) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

std::size_t find_next_identifier(std::string_view text, std::string_view word, std::size_t& from) {
  if (word.empty()) return std::string_view::npos;
  while (from < text.size()) {
    auto p = find_text(text, word, from);
    if (p == std::string_view::npos) break;
    std::size_t after = p + word.size();
    from = after;  // occurrences never overlap, counted or not
    bool before_ok = p == 0 || !is_identifier_byte(text[p - 1]);
    bool after_ok = after >= text.size() || !is_identifier_byte(text[after]);
    if (before_ok && after_ok) return p;
  }
  from = text.size();
  return std::string_view::npos;
}

std::vector<std::size_t> find_identifier(std::string_view text, std::string_view word) {
  std::vector<std::size_t> found;
  std::size_t from = 0;
  for (auto p = find_next_identifier(text, word, from); p != std::string_view::npos;
       p = find_next_identifier(text, word, from))
    found.push_back(p);
  return found;
}

}  // namespace wexa
