/*
 * Turns a search string into groups of alternative terms, exclusions and path or file filters in
 * one pass from left to right. The parser owns the cursor `pos`; the helpers either look ahead or
 * move it past what they read. A filter prefix is tested before a plain term is read, and an OR is
 * only remembered until a later term joins the last group. So `a b OR c -d` gives the groups {a}
 * and {b, c} and the exclusion d.
 */
#include "links/search_query.h"

#include "shell/unicode_chars.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

bool space_at(std::string_view q, std::size_t pos) {
  return pos < q.size() && is_white_space(code_point_at(q, pos).value);
}

std::size_t skip_space(std::string_view q, std::size_t pos) {
  while (space_at(q, pos)) pos = code_point_at(q, pos).next;
  return pos;
}

// read_query_term: a quoted phrase (to the closing quote, or the end when there is none) or a
// run up to white space; trimmed and lower-cased. `pos` moves to where reading stopped.
std::string read_query_term(std::string_view q, std::size_t& pos) {
  std::string_view raw;
  if (pos < q.size() && q[pos] == '"') {
    const std::size_t close = q.find('"', pos + 1);
    if (close == std::string_view::npos) {
      raw = q.substr(pos + 1);
      pos = q.size();
    } else {
      raw = q.substr(pos + 1, close - pos - 1);
      pos = close + 1;
    }
  } else {
    // A quote inside a run is an ordinary character: `x"y z"` reads as `x"y` and then `z"`.
    const std::size_t start = pos;
    while (pos < q.size() && !space_at(q, pos)) pos = code_point_at(q, pos).next;
    raw = q.substr(start, pos - start);
  }
  return unicode_lower(trim_white_space(raw));
}

// The next at most five characters, lower-cased.
std::string lower_prefix(std::string_view q, std::size_t pos, std::size_t& after) {
  after = pos;
  for (int i = 0; i < 5 && after < q.size(); ++i) after = code_point_at(q, after).next;
  return unicode_lower(q.substr(pos, after - pos));
}

}  // namespace

SearchQuery parse_search_query(std::string_view q) {
  SearchQuery out;
  bool pending_or = false;
  std::size_t pos = 0;
  while ((pos = skip_space(q, pos)) < q.size()) {
    bool negated = false;
    // A '-' at the end or before white space is not a negation and is read as a term of its own.
    if (q[pos] == '-' && pos + 1 < q.size() && !space_at(q, pos + 1)) {
      negated = true;
      ++pos;
    }
    std::size_t after_prefix;
    const std::string prefix = lower_prefix(q, pos, after_prefix);
    if (prefix.starts_with("path:") || prefix.starts_with("file:")) {
      // The value must follow the colon directly: `path: x` yields an empty value, which is
      // dropped, and then the plain term x.
      pos = after_prefix;
      std::string value = read_query_term(q, pos);
      if (!negated && !value.empty()) (prefix[0] == 'p' ? out.path_filters : out.file_filters).push_back(value);
      continue;
    }
    const std::size_t item_start = pos;
    std::string term = read_query_term(q, pos);
    // The raw text is compared, not the lower-cased term, so `or` and a quoted "OR" stay
    // searchable words.
    const std::string_view token = q.substr(item_start, pos - item_start);
    if (term.empty()) continue;
    if (!negated && token == "OR") {
      // A leading OR has no group to extend and is ignored.
      pending_or = !out.groups.empty();
    } else if (negated) {
      out.exclusions.push_back(std::move(term));
    } else if (pending_or) {
      out.groups.back().push_back(std::move(term));
      pending_or = false;
    } else {
      out.groups.push_back({std::move(term)});
    }
  }
  return out;
}

}  // namespace wexa
