#include "links/search_notes.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <array>
#include <cstring>
#include <deque>
#include <mutex>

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

bool is_ascii(std::string_view text) { return next_non_ascii(text) == text.size(); }

std::string ascii_lower(std::string_view ascii) {
  std::string out;
  append_ascii_lower_run(ascii, 0, out);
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

// One byte per character of `line` into `out`: the first character of its lower-case mapping
// when that is ASCII, else 0x80. Runs of ASCII are lowered at once.
void fold_to_first_lower(std::string_view line, std::string& out) {
  out.clear();
  for (std::size_t i = append_ascii_lower_run(line, 0, out); i < line.size(); i = append_ascii_lower_run(line, i, out)) {
    const auto cp = code_point_at(line, i);
    const int a = ascii_first_lower(cp.value);
    out += static_cast<char>(a < 0 ? 0x80 : a);
    i = cp.next;
  }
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
    // The run is lowered up to the first byte that is not ASCII, then cut back to the start of
    // its line, which is lowered as a whole below.
    const std::size_t run = out.lower.size();
    const std::size_t bad = append_ascii_lower_run(text, at, out.lower);
    if (bad == text.size()) break;
    // `at` starts a line, and the byte at `bad` is no line feed.
    const std::size_t feed = text.rfind('\n', bad);
    const std::size_t line_at = feed == std::string_view::npos || feed < at ? at : feed + 1;
    out.lower.resize(run + (line_at - at));
    std::size_t end = text.find('\n', bad);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::size_t lower_at = out.lower.size();
    append_unicode_lower(text.substr(line_at, end - line_at), out.lower);
    out.odd.push_back({line_at, end, lower_at, out.lower.size()});
    at = end;
  }
}

// Where the first of the two characters past ASCII whose lower form starts with an ASCII one (İ
// and the Kelvin sign) begins in `text` at or after `from`; npos when none does.
std::size_t next_ascii_first_lower(std::string_view text, std::size_t from) {
  const std::string_view rest = text.substr(from);
  const std::size_t found = std::min(find_bytes(rest, "\xC4\xB0"), find_bytes(rest, "\xE2\x84\xAA"));
  return found == std::string_view::npos ? found : from + found;
}

bool is_title_line(std::string_view line) { return line.starts_with("title:") || line.starts_with("title :"); }

bool passes_filters(const SearchQuery& query, std::string_view rel_path) {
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
  // Text up to its first byte that is not ASCII is valid as it stands.
  if (!is_valid_utf8(text.substr(next_non_ascii(text)))) text = lossy = utf8_lossy(text);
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
  // One per thread, kept between lines.
  thread_local std::string folded;
  bool is_folded = false;
  for (const auto& term : terms) {
    if (term.empty()) continue;  // matches nowhere, as below
    if (!is_ascii(term) || std::any_of(term.begin(), term.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      others.push_back(&term);
      continue;
    }
    if (!is_folded) {
      fold_to_first_lower(line, folded);
      is_folded = true;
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
  // No more bytes than that is no more characters either.
  if (trimmed.size() <= kSnippetChars) return std::string(trimmed);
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

namespace {

// The terms of a query as each note's match takes them, worked out once for a whole search.
struct MatchTerms {
  std::vector<std::string> all;           // every group's terms, in order
  std::vector<std::string_view> ascii;    // those of them that are ASCII
  bool line_bound = false;                // one holds a line break (a quoted phrase may), which no line does
  bool plain_ascii = false;               // every one is ASCII without capitals

  explicit MatchTerms(const SearchQuery& query) {
    for (const auto& group : query.groups) all.insert(all.end(), group.begin(), group.end());
    for (const auto& term : all)
      if (is_ascii(term)) ascii.push_back(term);
    line_bound = std::any_of(all.begin(), all.end(), [](const std::string& t) {
      return t.find_first_of("\r\n") != std::string::npos;
    });
    plain_ascii = ascii.size() == all.size() && std::none_of(all.begin(), all.end(), [](const std::string& t) {
      return std::any_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    });
  }
};

// What one note gives, its paths left out: they are the same for each of its hits, and only the
// hits an answer takes need them, so a search keeps a note's snippets in one string.
struct LineMatch {
  struct Hit {
    std::uint32_t line = 0;
    bool title = false;
    std::size_t snippet_end = 0;  // in `snippets`
  };
  std::array<Hit, kHitsPerNote> hits{};
  std::size_t count = 0;
  std::string snippets;  // the hits' snippets one after another
  std::uint64_t score = 0;
  bool title_hit = false;

  void add(std::uint32_t line, bool title, std::string_view snippet) {
    snippets += snippet;
    hits[count++] = {line, title, snippets.size()};
  }
  std::string_view snippet(std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : hits[i - 1].snippet_end;
    return std::string_view(snippets).substr(from, hits[i].snippet_end - from);
  }
  SearchHit hit(std::size_t i, std::string_view path, std::string_view rel_path) const {
    return {std::string(path), std::string(rel_path), hits[i].line, std::string(snippet(i)), hits[i].title};
  }
};

// The note named `name` with text `text` against the query; false when it does not match.
bool match_lines(const SearchQuery& query, const MatchTerms& terms, std::string_view name, std::string_view text,
                 LineMatch& match) {
  // One per thread: a search reads thousands of notes on each.
  thread_local LoweredText lowered;
  lower_text(text, lowered);
  const std::string& lower = lowered.lower;
  const auto& odd = lowered.odd;
  const std::string stem = unicode_lower(stem_of(name));
  for (const auto& ex : query.exclusions)
    if (find_bytes(lower, ex) != std::string::npos) return false;
  for (const auto& group : query.groups) {
    const bool met = std::any_of(group.begin(), group.end(), [&](const std::string& term) {
      return find_bytes(lower, term) != std::string::npos || stem.find(term) != std::string::npos;
    });
    if (!met) return false;
  }
  const bool name_hit = terms.all.empty() || std::any_of(terms.all.begin(), terms.all.end(), [&](const std::string& term) {
                          return stem.find(term) != std::string::npos;
                        });
  const auto& ascii_terms = terms.ascii;
  auto feeds = [&](std::size_t from, std::size_t to) { return count_byte(text.substr(from, to - from), '\n'); };

  bool title_match = false;
  enum class Fm { Unknown, Open, Done } fm = Fm::Unknown;
  std::size_t index = 0;
  std::size_t next_odd = 0;  // the first line that is not ASCII and does not end before `start`
  // Where text position `at`, in the run of ASCII lines before odd[next_odd], lies in the lower form.
  auto lower_of = [&](std::size_t at) {
    return next_odd == 0 ? at : at - odd[next_odd - 1].text_end + odd[next_odd - 1].lower_end;
  };
  // Looked for only when every hit is taken, and again only once a line passes the one found,
  // so the note is read for them once at most.
  std::optional<std::size_t> next_odd_lower;
  auto rest_has_no_ascii_first_lower = [&](std::size_t from) {
    if (!next_odd_lower || *next_odd_lower < from) next_odd_lower = next_ascii_first_lower(text, from);
    return *next_odd_lower == std::string_view::npos;
  };
  for (std::size_t start = 0; start < text.size(); ++index) {
    while (next_odd < odd.size() && odd[next_odd].text_end <= start) ++next_odd;
    bool odd_line = next_odd < odd.size() && odd[next_odd].text_at == start;
    if (match.count == kHitsPerNote && next_odd < odd.size() && index > 0 && fm != Fm::Open && terms.plain_ascii &&
        !terms.line_bound && rest_has_no_ascii_first_lower(start)) {
      // With every hit taken, a line adds its terms' count to the score when it matches. Save
      // through İ and the Kelvin sign, no character past ASCII has a lower form holding ASCII,
      // so a line that is not ASCII matches plain ASCII terms exactly where its lower form holds
      // them: the rest of the note adds what its lower form holds, counted at once.
      const std::string_view rest = std::string_view(lower).substr(odd_line ? odd[next_odd].lower_at : lower_of(start));
      for (const auto& term : terms.all) match.score += count_occurrences(rest, term);
      break;
    }
    if (index > 0 && fm != Fm::Open && !odd_line) {
      // Outside the front matter an ASCII line without a term does nothing: within the run of
      // ASCII lines up to the next line that is not, go to the line of the next term.
      const std::size_t stop = next_odd < odd.size() ? odd[next_odd].text_at : text.size();
      const std::size_t lower_start = lower_of(start);
      const std::string_view run = std::string_view(lower).substr(lower_start, lower_of(stop) - lower_start);
      std::size_t next = std::string_view::npos;
      if (match.count == kHitsPerNote && !terms.line_bound) {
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
      at = first_match_position(line, terms.all);
      if (!at) continue;
      // Its lower form is its piece of the lowered text less the line end, which lowers to itself.
      const auto& piece = odd[next_odd];
      const std::size_t ending = piece.text_end - piece.text_at - line.size();
      lower_view = std::string_view(lower).substr(piece.lower_at, piece.lower_end - piece.lower_at - ending);
    }
    std::size_t count = 0;
    for (const auto& term : terms.all) count += count_occurrences(lower_view, term);
    match.score += count == 0 ? 1 : count;
    const bool title = in_front_matter && is_title_line(line);
    title_match = title_match || title;
    if (match.count < kHitsPerNote) match.add(static_cast<std::uint32_t>(index + 1), title, search_snippet(line, *at));
  }
  if (name_hit) {
    if (match.count == 0) match.add(0, true, name);
    else match.hits[0].title = true;
    match.score += 1;
    match.title_hit = true;
  } else {
    match.title_hit = title_match;
  }
  return match.count > 0;
}

// The name of a walked note as its answer gives it: invalid UTF-8 replaced, as in its whole
// relative path (no replaced sequence takes in a '/').
std::string_view display_name(const WalkedFile& note, std::string& lossy) {
  const std::string_view name = note.name();
  if (is_ascii(name) || is_valid_utf8(name)) return name;
  return lossy = utf8_lossy(name);
}

}  // namespace

std::optional<NoteMatch> match_note_text(const SearchQuery& query, std::string_view path, std::string_view rel_path,
                                         std::string_view text) {
  LineMatch lines;
  if (!match_lines(query, MatchTerms(query), rel_path.substr(rel_path.rfind('/') + 1), text, lines)) return std::nullopt;
  NoteMatch match;
  for (std::size_t i = 0; i < lines.count; ++i) match.hits.push_back(lines.hit(i, path, rel_path));
  match.score = lines.score;
  match.title_hit = lines.title_hit;
  return match;
}

Result search_notes(std::string_view vault, std::string_view query, std::uint64_t limit) {
  const std::string_view trimmed = trim_white_space(query);
  if (char_count(trimmed) < 2) return ordered_json::array();
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  const SearchQuery parsed = parse_search_query(trimmed);
  if (parsed.searches_nothing()) return ordered_json::array();
  const MatchTerms terms(parsed);
  const bool filtered = !parsed.path_filters.empty() || !parsed.file_filters.empty();

  // The folders are listed on several threads, and each folder's notes are read and matched on
  // them as soon as it is listed, each opened by its name in its folder, kept open: the walk's
  // own view of it. A note's match keeps its place in the walk; the paths of its hits are
  // joined only for the hits the answer takes.
  std::mutex found_mutex;
  std::deque<LineMatch> found;
  std::vector<WalkedFile> walked = collect_vault_tree(*root, *root, [&](int folder, const WalkedFile& note) -> std::size_t {
    // A pipe or device named like a note is never read; neither is an entry the walk could not stat.
    if (file_kind_of(note.name()) != "markdown" || !note.stat || !S_ISREG(note.stat->st_mode)) return 0;
    // The filters need only the names, so they are tested before the note is read.
    if (filtered && !passes_filters(parsed, utf8_lossy(note.rel))) return 0;
    // Each thread reads its notes into buffers of its own.
    thread_local std::string buffer;
    thread_local std::string lossy;
    thread_local std::string lossy_name;
    auto text = note_text(folder, note, buffer, lossy);
    if (!text) return 0;
    LineMatch match;
    if (!match_lines(parsed, terms, display_name(note, lossy_name), *text, match)) return 0;
    std::lock_guard lock(found_mutex);
    found.push_back(std::move(match));
    return found.size();
  });
  std::vector<std::pair<const LineMatch*, const WalkedFile*>> ranked;
  for (const auto& file : walked)
    if (file.mark != 0) ranked.emplace_back(&found[file.mark - 1], &file);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.first->title_hit != b.first->title_hit) return a.first->title_hit;
    return a.first->score > b.first->score;
  });
  ordered_json out = ordered_json::array();
  for (const auto& [m, file] : ranked) {
    if (out.size() >= limit) break;
    const std::string path = path_display(file->path());
    const std::string rel_path = utf8_lossy(file->rel);
    for (std::size_t i = 0; i < m->count; ++i) {
      if (out.size() >= limit) return out;
      out.push_back(hit_json(m->hit(i, path, rel_path)));
    }
  }
  return out;
}

}  // namespace wexa
