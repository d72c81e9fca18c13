#include "project/source/text_scan.h"

namespace wexa {

std::string strip_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    char c = text[i];
    if (c == '"' || c == '\'' || c == '`') {
      // A literal: copied whole. A backslash takes the next byte with it; the continuation
      // bytes of a multi-byte character are never quotes, so copying by bytes is exact.
      std::size_t j = i + 1;
      while (j < n && text[j] != c) j += (text[j] == '\\') ? 2 : 1;
      std::size_t end = j < n ? j + 1 : n;
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      auto close = text.find("*/", i + 2);
      if (close == std::string_view::npos) break;
      i = close + 2;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      auto eol = text.find('\n', i + 2);
      if (eol == std::string_view::npos) break;
      i = eol;  // the line feed itself stays
      continue;
    }
    if (c == '<' && text.compare(i, 4, "<!--") == 0) {
      // The search starts after the opener, so "<!-->" or "<!--->" is not closed by its own dashes.
      auto close = text.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    // Plain text up to the next byte that may start a literal or a comment, in one piece.
    std::size_t j = i + 1;
    while (j < n) {
      char d = text[j];
      if (d == '"' || d == '\'' || d == '`' || d == '/' || d == '<') break;
      ++j;
    }
    out.append(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::size_t find_next_identifier(std::string_view text, std::string_view word, std::size_t& from) {
  if (word.empty()) return std::string_view::npos;
  while (from < text.size()) {
    auto p = text.find(word, from);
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
