#include "links/search_notes.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "links/byte_find.h"
#include "links/note_text.h"
#include "shell/unicode_chars.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/beneath.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "vault/note_io.h"
#include "vault/tree_walk.h"

namespace wexa {
namespace {

constexpr std::size_t kNoteTextLimit = 1048576;
constexpr std::size_t kHitsPerNote = 3;
constexpr std::size_t kSnippetChars = 160;

bool is_ascii(std::string_view text) {
  // Eight bytes at a time: most notes are ASCII on most lines.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

// ASCII bytes only (the search lowers every byte it reads), sixteen at a time where SSE2 is
// there, else eight: a byte's top bit is set after adding 0x80 - 'A' when it is 'A' or above,
// after adding 0x7F - 'Z' when it is past 'Z'.
void ascii_lower_in_place(char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i before_a = _mm_set1_epi8('A' - 1);
  const __m128i after_z = _mm_set1_epi8('Z' + 1);
  const __m128i bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, before_a), _mm_cmplt_epi8(x, after_z));
    x = _mm_or_si128(x, _mm_and_si128(upper, bit));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), x);
  }
#endif
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    const std::uint64_t upper = (word + (0x80 - 'A') * ones) & ~(word + (0x7F - 'Z') * ones) & (0x80 * ones);
    word |= upper >> 2;
    std::memcpy(p + i, &word, 8);
  }
  for (; i < n; ++i)
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] - 'A' + 'a');
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  ascii_lower_in_place(out.data(), out.size());
  return out;
}

// The first character of the full lower-case mapping of `c` (İ maps to "i̇", so to 'i').
int first_lower(int c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, c);
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = u_strToLower(dest, 8, src, src_len, "", &status);
  if (U_FAILURE(status) || n <= 0) return c;
  UChar32 first;
  int32_t i = 0;
  U16_NEXT(dest, i, n, first);
  return first;
}

// The characters past ASCII whose full lower-case mapping starts with an ASCII one: İ (to "i̇")
// and the Kelvin sign (to "k"). A test holds this against first_lower over every code point.
int ascii_first_lower(int c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  if (c == 0x130) return 'i';
  if (c == 0x212A) return 'k';
  return -1;
}

std::vector<int> code_points(std::string_view text) {
  std::vector<int> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = code_point_at(text, i);
    out.push_back(cp.value);
    i = cp.next;
  }
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = code_point_at(text, i).next) ++n;
  return n;
}

// Byte offset of character `index` of `text`.
std::size_t byte_at_char(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  for (; index > 0 && i < text.size(); --index) i = code_point_at(text, i).next;
  return i;
}

std::size_t count_occurrences(std::string_view text, std::string_view term) { return count_bytes(text, term); }

// The file name without its extension; a leading dot does not start one.
std::string_view stem_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The offset of the first byte at or after `from` that is not ASCII, else the text's size.
std::size_t next_non_ascii(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
  return text.size();
}

// The same as unicode_lower of the whole text: a line feed is neither cased nor case-ignorable,
// so no context rule (final sigma) looks across it. Runs of ASCII lines are lowered byte for
// byte, so between two lines that are not ASCII the lower form lines up with the text at a
// fixed offset; each line that is not ASCII is lowered on its own (its line feed included),
// and its place in both is kept.
struct LoweredText {
  struct OddLine {
    std::size_t text_at, text_end;    // the line in the text, its line feed included
    std::size_t lower_at, lower_end;  // its lower form's place in `lower`
  };
  std::string lower;
  std::vector<OddLine> odd;  // in text order
};

// Fills `out` (kept by the caller between notes, so its buffers are reused).
void lower_text(std::string_view text, LoweredText& out) {
  out.lower.clear();
  out.odd.clear();
  out.lower.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t bad = next_non_ascii(text, at);
    std::size_t line_at = text.size();
    if (bad < text.size()) {
      // `at` starts a line, and the byte at `bad` is no line feed.
      const std::size_t feed = text.rfind('\n', bad);
      line_at = feed == std::string_view::npos || feed < at ? at : feed + 1;
    }
    const std::size_t run = out.lower.size();
    out.lower.append(text.substr(at, line_at - at));
    ascii_lower_in_place(out.lower.data() + run, line_at - at);
    if (line_at == text.size()) break;
    std::size_t end = text.find('\n', bad);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::size_t lower_at = out.lower.size();
    out.lower += unicode_lower(text.substr(line_at, end - line_at));
    out.odd.push_back({line_at, end, lower_at, out.lower.size()});
    at = end;
  }
}

bool is_title_line(std::string_view line) { return line.starts_with("title:") || line.starts_with("title :"); }

bool passes_filters(const SearchQuery& query, std::string_view rel_path) {
  if (query.path_filters.empty() && query.file_filters.empty()) return true;
  const std::string rel = unicode_lower(rel_path);
  const std::string name = unicode_lower(rel_path.substr(rel_path.rfind('/') + 1));
  for (const auto& f : query.path_filters)
    if (rel.find(f) == std::string::npos) return false;
  for (const auto& f : query.file_filters)
    if (name.find(f) == std::string::npos) return false;
  return true;
}

// The text of `note` as read_note_head gives it (cut at the limit, invalid UTF-8 replaced, a
// byte-order mark dropped), viewing `buffer` or, when bytes had to be replaced, `lossy`.
std::optional<std::string_view> note_text(int folder, const WalkedFile& note, std::string& buffer, std::string& lossy) {
  auto bytes = read_walked_file(folder, note.rel.c_str() + note.name_at, *note.stat, note.link, kNoteTextLimit, buffer);
  if (!bytes) return std::nullopt;
  std::string_view text = *bytes;
  if (!is_ascii(text) && !is_valid_utf8(text)) text = lossy = utf8_lossy(text);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace

ordered_json hit_json(const SearchHit& hit) {
  ordered_json out;
  out["path"] = hit.path;
  out["relPath"] = hit.rel_path;
  out["line"] = hit.line;
  out["snippet"] = hit.snippet;
  out["titleHit"] = hit.title_hit;
  return out;
}

std::optional<std::size_t> first_match_position(std::string_view line, const std::vector<std::string>& terms) {
  if (terms.empty()) return std::nullopt;
  if (is_ascii(line)) {
    // An ASCII character maps to an ASCII one, so only ASCII terms can match, byte for byte
    // against the lower-cased line; positions in bytes are positions in characters.
    const std::string lower = ascii_lower(line);
    std::optional<std::size_t> best;
    for (const auto& term : terms) {
      if (!is_ascii(term)) continue;
      const std::size_t at = find_bytes(lower, term);
      if (at != std::string::npos && (!best || at < *best)) best = at;
    }
    return best;
  }
  // A term of ASCII without capitals matches a character exactly where the character's first
  // lower-case character is the term's: one byte per character (0x80 for those whose first is
  // past ASCII) lets such terms be found byte for byte, at character positions.
  std::optional<std::size_t> best;
  std::vector<const std::string*> others;
  std::string folded;
  for (const auto& term : terms) {
    if (term.empty()) continue;  // matches nowhere, as below
    if (!is_ascii(term) || std::any_of(term.begin(), term.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      others.push_back(&term);
      continue;
    }
    if (folded.empty()) {
      folded.reserve(line.size());
      for (std::size_t i = 0; i < line.size();) {
        const auto cp = code_point_at(line, i);
        const int a = ascii_first_lower(cp.value);
        folded += static_cast<char>(a < 0 ? 0x80 : a);
        i = cp.next;
      }
    }
    const std::size_t at = find_bytes(folded, term);
    if (at != std::string::npos && (!best || at < *best)) best = at;
  }
  if (others.empty()) return best;
  const std::vector<int> chars = code_points(line);
  std::vector<int> mapped(chars.size());
  std::transform(chars.begin(), chars.end(), mapped.begin(), first_lower);
  std::vector<std::vector<int>> wanted;
  for (const auto* term : others) wanted.push_back(code_points(*term));
  const std::size_t stop = best ? *best : chars.size();
  for (std::size_t start = 0; start < stop; ++start) {
    for (const auto& t : wanted) {
      if (t.empty() || start + t.size() > chars.size()) continue;
      bool all = true;
      for (std::size_t j = 0; j < t.size() && all; ++j)
        all = chars[start + j] == t[j] || mapped[start + j] == t[j];
      if (all) return start;
    }
  }
  return best;
}

std::string search_snippet(std::string_view line, std::size_t match) {
  const std::string_view trimmed = trim_white_space(line);
  const std::size_t total = char_count(trimmed);
  if (total <= kSnippetChars) return std::string(trimmed);
  const std::size_t cut = char_count(line.substr(0, trimmed.data() - line.data()));
  const std::size_t at = match > cut ? match - cut : 0;
  std::size_t from = at > 80 ? at - 80 : 0;
  from = std::min(from, total - kSnippetChars);
  const std::size_t begin = byte_at_char(trimmed, from);
  const std::size_t end = begin + byte_at_char(trimmed.substr(begin), kSnippetChars);
  return std::string(trimmed.substr(begin, end - begin));
}

std::optional<NoteMatch> match_note_text(const SearchQuery& query, std::string_view path, std::string_view rel_path,
                                         std::string_view text) {
  // One per thread: a search reads thousands of notes on each.
  thread_local LoweredText lowered;
  lower_text(text, lowered);
  const std::string& lower = lowered.lower;
  const auto& odd = lowered.odd;
  const std::string_view name = rel_path.substr(rel_path.rfind('/') + 1);
  const std::string stem = unicode_lower(stem_of(name));
  for (const auto& ex : query.exclusions)
    if (find_bytes(lower, ex) != std::string::npos) return std::nullopt;
  for (const auto& group : query.groups) {
    const bool met = std::any_of(group.begin(), group.end(), [&](const std::string& term) {
      return find_bytes(lower, term) != std::string::npos || stem.find(term) != std::string::npos;
    });
    if (!met) return std::nullopt;
  }
  std::vector<std::string> terms;
  for (const auto& group : query.groups) terms.insert(terms.end(), group.begin(), group.end());
  const bool name_hit = terms.empty() || std::any_of(terms.begin(), terms.end(), [&](const std::string& term) {
                          return stem.find(term) != std::string::npos;
                        });

  std::vector<std::string_view> ascii_terms;
  for (const auto& term : terms)
    if (is_ascii(term)) ascii_terms.push_back(term);
  // A quoted phrase may hold a line break, which no line does.
  const bool line_bound_terms = std::any_of(terms.begin(), terms.end(), [](const std::string& t) {
    return t.find_first_of("\r\n") != std::string::npos;
  });
  auto feeds = [&](std::size_t from, std::size_t to) { return count_byte(text.substr(from, to - from), '\n'); };

  NoteMatch match;
  bool title_match = false;
  enum class Fm { Unknown, Open, Done } fm = Fm::Unknown;
  std::size_t index = 0;
  std::size_t next_odd = 0;  // the first line that is not ASCII and does not end before `start`
  // Where text position `at`, in the run of ASCII lines before odd[next_odd], lies in the lower form.
  auto lower_of = [&](std::size_t at) {
    return next_odd == 0 ? at : at - odd[next_odd - 1].text_end + odd[next_odd - 1].lower_end;
  };
  for (std::size_t start = 0; start < text.size(); ++index) {
    while (next_odd < odd.size() && odd[next_odd].text_end <= start) ++next_odd;
    bool odd_line = next_odd < odd.size() && odd[next_odd].text_at == start;
    if (index > 0 && fm != Fm::Open && !odd_line) {
      // Outside the front matter an ASCII line without a term does nothing: within the run of
      // ASCII lines up to the next line that is not, go to the line of the next term.
      const std::size_t stop = next_odd < odd.size() ? odd[next_odd].text_at : text.size();
      const std::size_t lower_start = lower_of(start);
      const std::string_view run = std::string_view(lower).substr(lower_start, lower_of(stop) - lower_start);
      std::size_t next = std::string_view::npos;
      if (match.hits.size() == kHitsPerNote && !line_bound_terms) {
        // With every hit taken, the run adds only its terms' occurrences to the score; no term
        // spans a line, so counting them in the run at once is counting line by line.
        for (const auto& term : ascii_terms) match.score += count_occurrences(run, term);
      } else {
        for (const auto& term : ascii_terms) next = std::min(next, find_bytes(run, term));
      }
      if (next == std::string_view::npos) {
        if (stop == text.size()) break;
        index += feeds(start, stop);
        start = stop;
        odd_line = true;
      } else {
        const std::size_t line_start = run.rfind('\n', next);
        if (line_start != std::string_view::npos) {
          const std::size_t to = start + line_start + 1;
          index += feeds(start, to);
          start = to;
        }
      }
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::size_t line_at = start;
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r') && end < text.size()) line.remove_suffix(1);
    start = end + 1;
    if (index == 0 && trim_white_space_end(line) == "---") {
      fm = Fm::Open;
      continue;
    }
    const bool in_front_matter = fm == Fm::Open;
    if (in_front_matter) {
      const std::string_view t = trim_white_space_end(line);
      if (t == "---" || t == "...") {
        fm = Fm::Done;
        continue;
      }
    }
    // An ASCII line's lower form is its piece of the lowered text, for its match and its count alike.
    std::optional<std::size_t> at;
    std::string_view lower_view;
    if (!odd_line) {
      lower_view = std::string_view(lower).substr(lower_of(line_at), line.size());
      for (const auto& term : ascii_terms)
        if (const std::size_t p = find_bytes(lower_view, term); p != std::string::npos && (!at || p < *at)) at = p;
      if (!at) continue;
    } else {
      at = first_match_position(line, terms);
      if (!at) continue;
      // Its lower form is its piece of the lowered text less the line end, which lowers to itself.
      const auto& piece = odd[next_odd];
      const std::size_t ending = piece.text_end - piece.text_at - line.size();
      lower_view = std::string_view(lower).substr(piece.lower_at, piece.lower_end - piece.lower_at - ending);
    }
    std::size_t count = 0;
    for (const auto& term : terms) count += count_occurrences(lower_view, term);
    match.score += count == 0 ? 1 : count;
    const bool title = in_front_matter && is_title_line(line);
    title_match = title_match || title;
    if (match.hits.size() < kHitsPerNote)
      match.hits.push_back({std::string(path), std::string(rel_path), static_cast<std::uint32_t>(index + 1),
                            search_snippet(line, *at), title});
  }
  if (name_hit) {
    if (match.hits.empty())
      match.hits.push_back({std::string(path), std::string(rel_path), 0, std::string(name), true});
    else
      match.hits.front().title_hit = true;
    match.score += 1;
    match.title_hit = true;
  } else {
    match.title_hit = title_match;
  }
  if (match.hits.empty()) return std::nullopt;
  return match;
}

Result search_notes(std::string_view vault, std::string_view query, std::uint64_t limit) {
  const std::string_view trimmed = trim_white_space(query);
  if (char_count(trimmed) < 2) return ordered_json::array();
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  const SearchQuery parsed = parse_search_query(trimmed);
  if (parsed.searches_nothing()) return ordered_json::array();

  // The folders are listed on several threads, and each folder's notes are read and matched on
  // them as soon as it is listed, each opened by its name in its folder, kept open: the walk's
  // own view of it. A note's match keeps its place in the walk.
  std::mutex found_mutex;
  std::deque<NoteMatch> found;
  std::vector<WalkedFile> walked = collect_vault_tree(*root, *root, [&](int folder, const WalkedFile& note) -> std::size_t {
    // A pipe or device named like a note is never read; neither is an entry the walk could not stat.
    if (file_kind_of(note.name()) != "markdown" || !note.stat || !S_ISREG(note.stat->st_mode)) return 0;
    // The filters need only the names, so they are tested before the note is read.
    const std::string rel_path = utf8_lossy(note.rel);
    if (!passes_filters(parsed, rel_path)) return 0;
    // Each thread reads its notes into buffers of its own.
    thread_local std::string buffer;
    thread_local std::string lossy;
    auto text = note_text(folder, note, buffer, lossy);
    if (!text) return 0;
    auto match = match_note_text(parsed, path_display(note.path), rel_path, *text);
    if (!match) return 0;
    std::lock_guard lock(found_mutex);
    found.push_back(std::move(*match));
    return found.size();
  });
  std::vector<NoteMatch*> ranked;
  for (const auto& file : walked)
    if (file.mark != 0) ranked.push_back(&found[file.mark - 1]);
  std::stable_sort(ranked.begin(), ranked.end(), [](const NoteMatch* a, const NoteMatch* b) {
    if (a->title_hit != b->title_hit) return a->title_hit;
    return a->score > b->score;
  });
  ordered_json out = ordered_json::array();
  for (const NoteMatch* m : ranked)
    for (const auto& hit : m->hits) {
      if (out.size() >= limit) return out;
      out.push_back(hit_json(hit));
    }
  return out;
}

}  // namespace wexa
