/*
 * Holds the note search to its rules at three levels: the parsing of a query, the match of one
 * text, and whole searches over a vault on disk. The faster routes are compared with slow
 * restatements of the same rules: match_note_text with match_line_by_line, first_match_position
 * with first_match_by_characters, and search_notes with search_by_paths. Two of these oracles lean
 * on shared code (one calls first_match_position and search_snippet, another match_note_text), so
 * an error there shows only in the tables of literal answers. Generated input comes from fixed
 * seeds, so a failure repeats in the same build. A search that is to succeed needs
 * set_open_project called on its vault first.
 */
#include "links/search_notes.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <utility>

#include "links/note_text.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "shell/unicode_chars.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/notes_scan.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The cases fix the parser's edges. Only a bare capital OR joins terms, one with nothing before it
// is dropped, and an exclusion or filter standing after it does not break the join. A lone dash is
// a term, an excluded or empty filter is dropped, and an unclosed quote runs to the end of the
// query.
TEST(SearchQuery, ReadsTermsPhrasesExclusionsFiltersAndOr) {
  const struct {
    const char* query;
    // Every group must be met, and one term is enough to meet a group: {"cats", "dogs"}, {"food"}
    // asks for food and for either of the two animals.
    std::vector<Strings> groups;
    Strings exclusions, paths, files;
  } cases[] = {
      {"cats OR dogs food", {{"cats", "dogs"}, {"food"}}, {}, {}, {}},
      {"OR cats", {{"cats"}}, {}, {}, {}},
      {"cats or dogs", {{"cats"}, {"or"}, {"dogs"}}, {}, {}, {}},
      {"cats \"OR\" dogs", {{"cats"}, {"or"}, {"dogs"}}, {}, {}, {}},
      {"-OR", {}, {"or"}, {}, {}},
      {"cats -", {{"cats"}, {"-"}}, {}, {}, {}},
      {"Cats -Dogs", {{"cats"}}, {"dogs"}, {}, {}},
      {"path:blog", {}, {}, {"blog"}, {}},
      {"PaTh:\"My Blog/2024\" x", {{"x"}}, {}, {"my blog/2024"}, {}},
      {"-path:x cats", {{"cats"}}, {}, {}, {}},
      {"file:.MDX", {}, {}, {}, {".mdx"}},
      {"path: cats", {{"cats"}}, {}, {}, {}},
      {"\"big cats and", {{"big cats and"}}, {}, {}, {}},
      {"\"a b\"c", {{"a b"}, {"c"}}, {}, {}, {}},
      {"cats OR path:x dogs", {{"cats", "dogs"}}, {}, {"x"}, {}},
      {"cats OR -x dogs", {{"cats", "dogs"}}, {"x"}, {}, {}},
      {"\"\" cats", {{"cats"}}, {}, {}, {}},
      {"İSTANBUL", {{"i\u0307stanbul"}}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const SearchQuery q = parse_search_query(c.query);
    EXPECT_EQ(q.groups, c.groups) << c.query;
    EXPECT_EQ(q.exclusions, c.exclusions) << c.query;
    EXPECT_EQ(q.path_filters, c.paths) << c.query;
    EXPECT_EQ(q.file_filters, c.files) << c.query;
  }
}

// Positions count characters, not bytes: in "Ärger über Äpfel" the last word starts at character
// 11 but at byte 13. The leftmost match wins whatever the order of the terms, so {"dogs", "like"}
// answers 2, the place of "like".
TEST(SearchMatch, ComparesEachCharacterWithTheFirstOfItsLowerCaseMapping) {
  const struct {
    const char* line;
    Strings terms;
    std::optional<std::size_t> want;
  } cases[] = {
      {"I like CATS", {"cats"}, 7},
      {"I like CATS and dogs", {"dogs", "like"}, 2},
      {"Ärger über Äpfel", {"äpfel"}, 11},
      {"xİy", {"iy"}, 1},  // İ lower-cases to "i̇"; its first character is i
      {"no match", {"ärger"}, std::nullopt},
      {"anything", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(first_match_position(c.line, c.terms), c.want) << c.line;
}

// A note matched as the search first did, one line at a time with no line skipped: the whole
// text lowered line by line, each line's first term and its count in its own lower form. Kept
// as the oracle the matcher, which passes over runs of lines holding no term, must agree with.
std::optional<NoteMatch> match_line_by_line(const SearchQuery& query, std::string_view path, std::string_view rel_path,
                                            std::string_view text) {
  // Each piece keeps its line feed, so a quoted phrase with a line break in it can be found in
  // `lower` by the exclusions and groups below, although no single line can hold it.
  std::string lower;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lower += unicode_lower(text.substr(start, end - start));
    start = end;
  }
  // Counts occurrences that do not overlap: "aa" is found once in "aaa", since the next look
  // starts after the whole term. The term must not be empty, or `at` would stay in place and the
  // loop would not end.
  auto count_in = [](std::string_view in, std::string_view term) {
    std::size_t n = 0;
    for (std::size_t at = in.find(term); at != std::string_view::npos; at = in.find(term, at + term.size())) ++n;
    return n;
  };
  const std::string_view name = rel_path.substr(rel_path.rfind('/') + 1);
  // The last dot cuts the extension off, so "cats.md" gives "cats" and ".x.md" gives ".x". A name
  // whose only dot leads it is kept whole.
  const std::size_t dot = name.rfind('.');
  const std::string stem = unicode_lower(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
  // Exclusions look at the text alone: a note named cats.md whose text lacks the word still passes
  // "-cats".
  for (const auto& ex : query.exclusions)
    if (lower.find(ex) != std::string::npos) return std::nullopt;
  // Groups are met over the whole note, each in its own place: for "cats food" the file name may
  // give one word and some line the other.
  for (const auto& group : query.groups)
    if (std::none_of(group.begin(), group.end(), [&](const std::string& t) {
          return lower.find(t) != std::string::npos || stem.find(t) != std::string::npos;
        }))
      return std::nullopt;
  std::vector<std::string> terms;
  for (const auto& group : query.groups) terms.insert(terms.end(), group.begin(), group.end());
  const bool name_hit =
      terms.empty() || std::any_of(terms.begin(), terms.end(), [&](const std::string& t) { return stem.find(t) != std::string::npos; });
  NoteMatch match;
  bool title_match = false;
  // Only the first line can open the front matter. A note that starts otherwise stays Unknown to
  // its end, so a later --- is a plain line there.
  enum class Fm { Unknown, Open, Done } fm = Fm::Unknown;
  // Counts from zero and is raised by the loop header, so the lines left by `continue` are
  // numbered too. A hit reports index + 1.
  std::size_t index = 0;
  for (std::size_t start = 0; start < text.size(); ++index) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A carriage return belongs to the line end only when a line feed follows it. At the very end
    // of the text it stays in the line, where the phrase "cat\r" can still match it.
    if (line.ends_with('\r') && end < text.size()) line.remove_suffix(1);
    start = end + 1;
    if (index == 0 && trim_white_space_end(line) == "---") {
      fm = Fm::Open;
      continue;
    }
    const bool in_front_matter = fm == Fm::Open;
    // Tested before the terms are, so the closing line neither gives a hit nor adds to the score,
    // even for a query such as "..".
    if (in_front_matter && (trim_white_space_end(line) == "---" || trim_white_space_end(line) == "...")) {
      fm = Fm::Done;
      continue;
    }
    const auto at = first_match_position(line, terms);
    if (!at) continue;
    // The count is taken in the full lower form, while the match above compares only the first
    // character of each mapping, so the two can disagree.
    const std::string line_lower = unicode_lower(line);
    std::size_t count = 0;
    for (const auto& term : terms) count += count_in(line_lower, term);
    // A line that matched adds at least 1. "xİy" matches "iy" at character 1, yet its lower form
    // has a combining dot between i and y, so the count is 0 and 1 is added instead.
    match.score += count == 0 ? 1 : count;
    const bool title = in_front_matter && (line.starts_with("title:") || line.starts_with("title :"));
    title_match = title_match || title;
    // The score goes on growing after the hits are full: five lines reading "cat" give three hits
    // and a score of 5.
    if (match.hits.size() < 3)
      match.hits.push_back({std::string(path), std::string(rel_path), static_cast<std::uint32_t>(index + 1),
                            search_snippet(line, *at), title});
  }
  if (name_hit) {
    if (match.hits.empty()) match.hits.push_back({std::string(path), std::string(rel_path), 0, std::string(name), true});
    else match.hits.front().title_hit = true;
    match.score += 1;
    match.title_hit = true;
  } else {
    match.title_hit = title_match;
  }
  // Reached when the groups were met only across a line break: "cat\ndog" is in the whole text,
  // but no line holds it and the name does not either.
  if (match.hits.empty()) return std::nullopt;
  return match;
}

// Puts the hits, the score and the title flag into one string, so a single comparison covers all
// three and a failure prints both sides in full.
std::string match_json(const std::optional<NoteMatch>& m) {
  if (!m) return "none";
  ordered_json out = ordered_json::array();
  for (const auto& hit : m->hits) out.push_back(hit_json(hit));
  return out.dump() + " score " + std::to_string(m->score) + (m->title_hit ? " title" : "");
}

// The relative path stands in for the full path as well: matching takes only the file name from it
// and copies both into the hits unread.
void expect_matched_as_line_by_line(const std::vector<std::string>& queries, const std::string& rel,
                                    std::string_view text) {
  for (const auto& q : queries) {
    const SearchQuery query = parse_search_query(q);
    EXPECT_EQ(match_json(match_note_text(query, rel, rel, text)), match_json(match_line_by_line(query, rel, rel, text)))
        << rel << " / " << q;
  }
}

TEST(SearchMatch, MatchesAsLineByLineOverTheFixturesNotes) {
  const std::vector<std::string> queries = {"the", "deprecated", "astro OR svelte", "title -draft", "import",
                                            "ü", "über", "\"content collections\"", "a", "—", "\"the\ncontent\""};
  // Raised only for notes under node_modules, because && stops before the increment for the
  // others. It runs on from one fixture to the next, so the 7th, 14th and so on over all fixtures
  // are checked.
  std::size_t notes = 0;
  for (const char* fixture : {"blog-site", "content-model", "dev-blog", "site-marked", "starlight-site"}) {
    const fs::path root = fs::canonical(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures" / fixture);
    set_open_project(root, root);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".md" && ext != ".mdx")) continue;
      // The installed packages' notes are many; every seventh of them keeps the run short.
      if (it->path().string().find("node_modules") != std::string::npos && ++notes % 7 != 0) continue;
      // The same cut of 1 MiB as the search makes, so the matcher sees the text it would be given
      // there.
      auto text = read_note_head(root, it->path(), 1048576);
      ASSERT_TRUE(text) << it->path();
      expect_matched_as_line_by_line(queries, fs::relative(it->path(), root).string(), *text);
    }
  }
}

TEST(SearchMatch, MatchesAsLineByLineOverGeneratedText) {
  std::mt19937 random(2026);
  // ASCII lines around lines that are not, lines whose lower form is longer or shorter than
  // they are (İ, ẞ, Σ at a word's end), line ends of every kind, front matter open and closed.
  const std::vector<std::string> pieces = {"cat", "Cat", "CATS", "dog", "the", "THE", "über", "ÜBER", "İ", "ẞ",
                                           "ΣΟΦΟΣ", "\u212A", "k", "title:", "title: cat", "---", "...", " ", "\t",
                                           "\n", "\n", "\n", "\r\n", "\r", "\n---\n", "\xEF\xBF\xBD", "😀", "catdog"};
  const std::vector<std::string> queries = {"cat", "the", "dog cat", "cat OR über", "-dog cat", "ü", "k", "i", "ik",
                                            "ς", "title", "\"cat dog\"", "\"cat\ndog\"", "\"cat\r\"", "cat OR \"cat\ndog\"",
                                            "cat OR \"cat\r\ncat\"", "ss", "😀 cat"};
  // A few by hand: terms across a line end once every hit is taken, a run ending in a line that
  // is not ASCII, a note ending without a line feed.
  for (const char* text : {"cat\ncat\ncat\ncat\ndog\n", "cat\r\ncat\r\ncat\r\ncat\r\ncat\r\n",
                           "über cat\nCAT\ncat\ncat\nİ cat\ncat\nΣ\ncat", "---\ntitle: Über cat\n---\ncat\nik\n\u212A"})
    expect_matched_as_line_by_line(queries, "notes/n.md", text);
  for (int n = 0; n < 600; ++n) {
    std::string text;
    const std::size_t count = random() % 120;
    // A space follows a piece about two times in three. The rest run together, giving terms inside
    // longer words and line ends directly beside letters.
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()] + (random() % 3 ? " " : "");
    // About one text in four is matched under a name whose stem, "cat-dog", holds query terms, so
    // groups met by the name and the extra point for it are exercised too.
    expect_matched_as_line_by_line(queries, random() % 4 ? "notes/n.md" : "notes/Cat-dog.md", text);
  }
}

// Counting terms in the lower form of the remaining text would go wrong in two of these cases. For
// "ix" the line "İx" matches with a count of 0 and adds 1, so the score is 3 + 1 + 1 = 5, not 4.
// For "cat OR ς" the word ΟΔΟΣ lowers to a form ending in ς, but its Σ alone maps to σ, so that
// line does not match and must add nothing.
TEST(SearchMatch, MatchesAsLineByLineOnceEveryHitIsTaken) {
  // Past the third hit the rest of a note only adds to the score, lines that are not ASCII
  // among them: İ lowers to two characters, a closing Σ to ς, the Kelvin sign to k.
  const struct {
    const char* text;
    std::vector<std::string> queries;
  } cases[] = {
      {"ix\nix\nix\n\xC3\xBC\n\xC4\xB0x\n\xC4\xB0x ix\n", {"ix", "x"}},
      {"cat\ncat\ncat\n\xC3\xBC\n\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\n\xCE\xA3 cat\n", {"cat OR \xCF\x82", "cat OR \xCF\x83", "cat"}},
      {"k\nk\nk\n\xC3\xA9 \xE2\x84\xAA\xE2\x84\xAA k\n", {"k", "kk"}},
      // The front matter's closing line holds the term, and is no line of the note's.
      {"---\n.. a\n.. b\n.. c\n\xC3\xBC ..\n...\nend ..\n", {"\"..\""}},
  };
  for (const auto& c : cases) expect_matched_as_line_by_line(c.queries, "notes/n.md", c.text);
}

TEST(SearchMatch, OnlyTheDottedCapitalIAndTheKelvinSignLowerToAnAsciiFirstCharacter) {
  // The matcher finds terms of ASCII in other lines byte for byte on that ground.
  std::vector<int> found;
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates are halves of UTF-16 pairs, not characters, so they have no mapping to test.
    if (U_IS_SURROGATE(c)) continue;
    UChar src[2];
    int32_t len = 0;
    U16_APPEND_UNSAFE(src, len, c);
    UChar dest[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToLower(dest, 8, src, len, "", &status);
    if (U_SUCCESS(status) && n > 0 && dest[0] < 0x80) found.push_back(c);
  }
  // If a newer Unicode table adds a character here, ascii_first_lower and next_ascii_first_lower
  // in the matcher both have to learn it, or lines holding it are matched or scored wrongly.
  EXPECT_EQ(found, (std::vector<int>{0x130, 0x212A}));
  // The é takes two bytes, so the word starts at byte 3 but at character 2. The answer shows that
  // the byte search over the folded line, one byte per character, yields character positions.
  EXPECT_EQ(first_match_position("\xC3\xA9 \xC4\xB0stanbul", {"istanbul"}), 2u);
  EXPECT_EQ(first_match_position("\xC3\xA9 \xE2\x84\xAA", {"k"}), 2u);
}

// The first match position as its definition reads: at each character position, each term
// compared character by character with the line's characters or the first character of their
// full lower-case mapping.
std::optional<std::size_t> first_match_by_characters(std::string_view line, const Strings& terms) {
  auto chars_of = [](std::string_view text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
      const auto cp = code_point_at(text, i);
      out.push_back(cp.value);
      i = cp.next;
    }
    return out;
  };
  auto first_lower = [](int c) {
    // A negative value is no code point and cannot be encoded as UTF-8, so it stands for itself.
    if (c < 0) return c;
    char bytes[U8_MAX_LENGTH];
    std::size_t n = 0;
    U8_APPEND_UNSAFE(bytes, n, c);
    const std::string lower = unicode_lower(std::string_view(bytes, n));
    return lower.empty() ? c : code_point_at(lower, 0).value;
  };
  const std::vector<int> chars = chars_of(line);
  // Positions form the outer loop and terms the inner one, so the first success is the leftmost
  // match of any term.
  for (std::size_t start = 0; start < chars.size(); ++start)
    for (const auto& term : terms) {
      const std::vector<int> t = chars_of(term);
      // An empty term matches nowhere, and one that would run past the end of the line is passed
      // over before any character is read.
      if (t.empty() || start + t.size() > chars.size()) continue;
      bool all = true;
      for (std::size_t j = 0; j < t.size() && all; ++j)
        all = chars[start + j] == t[j] || first_lower(chars[start + j]) == t[j];
      if (all) return start;
    }
  return std::nullopt;
}

TEST(SearchMatch, FindsTheFirstMatchAsCharacterByCharacterOverGeneratedLines) {
  // Long runs of ASCII between other characters, capitals among them, bytes that are no UTF-8.
  std::mt19937 random(72);
  const Strings pieces = {"The", "THE QUICK BROWN FOX", "the quick brown fox jumps", "a", " ", "x", "Ü", "ü", "İ",
                          "\u212A", "k", "ẞ", "Σ", "😀", "é", "\xFF", "\xC3", "th", "e", "KELVIN"};
  const std::vector<Strings> term_sets = {{"the"}, {"fox", "quick"}, {"ik"}, {"k"}, {"ü"}, {"the", "ü"}, {"kelvin"},
                                          {"ix"}, {"a a"}, {"😀"}, {"Üb"}, {"xx"}};
  for (int round = 0; round < 1500; ++round) {
    std::string line;
    // Up to 13 pieces are joined without a separator, so matches also form across them: "th" and
    // "e" give "the", and İ followed by "k" matches "ik". None at all gives an empty line.
    for (unsigned n = random() % 14; n > 0; --n) line += pieces[random() % pieces.size()];
    for (const auto& terms : term_sets)
      ASSERT_EQ(first_match_position(line, terms), first_match_by_characters(line, terms)) << line << " / " << terms[0];
  }
}

TEST(SearchMatch, SnippetsCenterOnTheFirstMatchWithinTheLine) {
  std::string line;
  for (int i = 0; i < 500; ++i) line += static_cast<char>('a' + i % 26);
  // The snippet starts 80 characters before the match: 300 - 80 = 220.
  EXPECT_EQ(search_snippet(line, 300), line.substr(220, 160));
  EXPECT_EQ(search_snippet(line, 10), line.substr(0, 160));
  // 480 - 80 = 400 would leave only 100 characters, so the start is held at 500 - 160 = 340 and
  // the snippet keeps its full length.
  EXPECT_EQ(search_snippet(line, 480), line.substr(340, 160));
  // Leading white space is trimmed away and the match position moves with it.
  const std::string padded = std::string(100, ' ') + "cats" + std::string(400, 'y');
  // Trimming takes 100 characters off the front, so match position 100 becomes 0 and the snippet
  // starts at "cats": 4 characters and 156 more make 160.
  EXPECT_EQ(search_snippet(padded, 100), "cats" + std::string(156, 'y'));
  EXPECT_EQ(search_snippet("  short line \t", 2), "short line");
  // Characters, not bytes: 200 two-byte letters give 160 of them.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "é";
  EXPECT_EQ(search_snippet(wide, 0).size(), 320u);
}

using Hit = std::pair<std::string, std::uint32_t>;

// Keeps the order of the answer, so that ranking can be checked on the result.
std::vector<Hit> hits_of(const ordered_json& answer) {
  std::vector<Hit> out;
  for (const auto& h : answer) out.emplace_back(h["relPath"].get<std::string>(), h["line"].get<std::uint32_t>());
  return out;
}

class SearchNotes : public ::testing::Test {
 protected:
  // The notes in skipped folders and under hidden names hold "cats food zebra", so walking any of
  // them would add hits to the answers expected below.
  void SetUp() override {
    vault_.write("a.md", "cats and food\n");
    vault_.write("b.md", "dogs\r\nfood\n");
    vault_.write("c.md", "cats only\n");
    vault_.write("myblog/d.mdx", "dogs food\n");
    vault_.write("pets/cats.md", "nothing to see\n");
    for (const char* hidden : {"node_modules/x.md", "dist/x.md", ".git/x.md", ".hidden/x.md", ".x.md"})
      vault_.write(hidden, "cats food zebra\n");
    vault_.write("Dist/y.md", "a zebra\n");
    vault_.write("fm.md", "---\ntitle: zebra story\n...\n---\ntitle: zebra\n  title: zebra\nTitle: zebra\n");
    vault_.write("notes.txt", "zebra\n");
    // A folder link back to its own parent is walked once, not for ever.
    fs::create_directory_symlink(vault_.path(), vault_ / "pets/loop");
    set_open_project(vault_.path(), std::nullopt);
  }

  // A failed search is recorded against the test and answered as an empty array, so the caller can
  // go on without reading a missing value.
  ordered_json search(const std::string& query, std::uint64_t limit = 100) {
    auto answer = search_notes(vault_.path().string(), query, limit);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? *answer : ordered_json::array();
  }

  TempDir vault_;
};

TEST_F(SearchNotes, AnswersTheNotesThatSatisfyTheQuery) {
  const struct {
    const char* query;
    std::vector<Hit> want;  // sorted: these notes tie, so only the set is fixed
  } cases[] = {
      {"cats OR dogs food", {{"a.md", 1}, {"b.md", 1}, {"b.md", 2}, {"myblog/d.mdx", 1}}},
      {"OR food", {{"a.md", 1}, {"b.md", 2}, {"myblog/d.mdx", 1}}},
      {"path:blog", {{"myblog/d.mdx", 0}}},
      {"file:.mdx dogs", {{"myblog/d.mdx", 1}}},
      {"food -dogs", {{"a.md", 1}}},
      {"-OR", {}},
      {"-cats -dogs", {}},
      {"\"cats and", {{"a.md", 1}}},
      {"cats -", {}},
  };
  for (const auto& c : cases) {
    auto got = hits_of(search(c.query));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.want) << c.query;
  }
}

TEST_F(SearchNotes, RanksNameAndTitleHitsFirstThenByScore) {
  auto cats = search("cats");
  ASSERT_EQ(cats.size(), 3u);
  EXPECT_EQ(cats[0], (ordered_json{{"path", (vault_ / "pets/cats.md").string()},
                                   {"relPath", "pets/cats.md"},
                                   {"line", 0},
                                   {"snippet", "cats.md"},
                                   {"titleHit", true}}));
  // Title lines only in the open front matter, spelled exactly; the body's --- is a plain line.
  auto zebra = search("zebra");
  ASSERT_EQ(hits_of(zebra), (std::vector<Hit>{{"fm.md", 2}, {"fm.md", 5}, {"fm.md", 6}, {"Dist/y.md", 1}}));
  EXPECT_EQ(zebra[0]["titleHit"], true);
  EXPECT_EQ(zebra[0]["snippet"], "title: zebra story");
  EXPECT_EQ(zebra[1]["titleHit"], false);

  vault_.write("p.md", "kiwi\nkiwi kiwi\nkiwi\nkiwi\n");
  vault_.write("q.md", "kiwi\nkiwi\nkiwi\n");
  // p.md scores 1 + 2 + 1 + 1 = 5 against 3 for q.md, though each gives three hits. The limit
  // counts hits, not notes, so it stops inside q.md after two.
  EXPECT_EQ(hits_of(search("kiwi", 5)),
            (std::vector<Hit>{{"p.md", 1}, {"p.md", 2}, {"p.md", 3}, {"q.md", 1}, {"q.md", 2}}));
  EXPECT_EQ(search("kiwi", 0), ordered_json::array());
}

TEST_F(SearchNotes, ReadsOnlyTheFirstMebibyteOfANote) {
  // Fills the limit exactly, so the first byte past the cut is the space before "needle" and
  // big.md must not be found.
  std::string big(1048576, 'a');
  big += " needle\n";
  vault_.write("big.md", big);
  vault_.write("small.md", "\xEF\xBB\xBF" "needle \xFF\n");
  EXPECT_EQ(hits_of(search("needle")), (std::vector<Hit>{{"small.md", 1}}));
}

TEST(SearchNotesGate, OneCharacterAnswersNothingBeforeTheVaultIsLookedAt) {
  auto answer = search_notes("/no/such/vault", "  x \t", 10);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, ordered_json::array());
  // With two characters the vault is looked at, and one that was never opened makes the search
  // fail.
  EXPECT_FALSE(search_notes("/no/such/vault", "xy", 10));
}

// The search as it read notes before each was opened beside its walked folder: note by note by
// its whole path, every result of a note kept at its walk position, then ranked. Kept as the
// oracle the faster reader must agree with byte for byte.
ordered_json search_by_paths(std::string_view vault, std::string_view query, std::uint64_t limit) {
  const std::string_view trimmed = trim_white_space(query);
  const SearchQuery parsed = parse_search_query(trimmed);
  std::vector<NoteMatch> matches;
  walk_note_files(fs::path(vault), [&](const NoteFile& note) {
    const std::string rel = unicode_lower(note.rel_path);
    const std::string name = unicode_lower(std::string_view(note.rel_path).substr(note.rel_path.rfind('/') + 1));
    // Path filters look anywhere in the lower-cased relative path, file filters only in its last
    // part. Every filter has to be found, unlike the terms of one group.
    for (const auto& f : parsed.path_filters)
      if (rel.find(f) == std::string::npos) return;
    for (const auto& f : parsed.file_filters)
      if (name.find(f) == std::string::npos) return;
    auto text = read_note_head(fs::path(vault), note.path, 1048576);
    if (!text) return;
    if (auto m = match_note_text(parsed, path_display(note.path), note.rel_path, *text)) matches.push_back(*m);
  });
  // Notes that tie keep the order of the walk. The answers are compared as strings, so
  // walk_note_files and the search's own walk have to visit notes in the same order.
  std::stable_sort(matches.begin(), matches.end(), [](const NoteMatch& a, const NoteMatch& b) {
    if (a.title_hit != b.title_hit) return a.title_hit;
    return a.score > b.score;
  });
  ordered_json out = ordered_json::array();
  for (const auto& m : matches)
    for (const auto& hit : m.hits) {
      if (out.size() >= limit) return out;
      out.push_back(hit_json(hit));
    }
  return out;
}

void expect_same_answers(const fs::path& vault, const std::vector<std::string>& queries) {
  set_open_project(vault, std::nullopt);
  // The small limit can end an answer between two hits of one note; the large one shows the whole
  // ranking.
  for (const auto& query : queries)
    for (std::uint64_t limit : {std::uint64_t{7}, std::uint64_t{1000000}}) {
      auto got = search_notes(vault.string(), query, limit);
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->dump(), search_by_paths(vault.string(), query, limit).dump()) << vault << " " << query;
    }
}

TEST(SearchNotesReader, AnswersAsTheReaderByPathsOverTheFixtures) {
  const std::vector<std::string> queries = {"the", "deprecated", "astro OR svelte", "title -draft", "import", "path:docs the",
                                            "file:.mdx export", "ü", "über", "\"content collections\""};
  for (const char* fixture : {"blog-site", "content-model", "dev-blog", "site-marked", "starlight-site"})
    expect_same_answers(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures" / fixture, queries);
}

TEST(SearchNotesReader, AnswersAsTheReaderByPathsOverGeneratedNotes) {
  TempDir vault;
  std::mt19937 random(26);
  const std::vector<std::string> words = {"cat", "Cat", "CATS", "dog", "über", "ÜBER", "straße", "İstanbul", "ΣΟΦΟΣ",
                                          "σοφος", "😀", "title:", "---", "...", "\xFF\xFE", "\xC3", "zebra", "K",
                                          "\u212A", "e\u0301", "\t", "\r\n", "\n", "\n\n"};
  const std::vector<std::string> ascii_words = {"cat", "Cat", "CATS", "dog", "title:", "---", "...", "zebra",
                                                "K", "\t", "\r\n", "\n", "\n\n", "catdog", "a"};
  auto text = [&](std::size_t count) {
    // Half the notes are plain ASCII, which the search reads on a path of its own.
    const auto& pool = random() % 2 ? words : ascii_words;
    std::string out;
    // A mark before the front matter must be dropped first, or the opening --- would not be
    // recognised as the first line.
    if (random() % 4 == 0) out += "\xEF\xBB\xBF";
    if (random() % 3 == 0) out += "---\ntitle: " + pool[random() % pool.size()] + " story\n---\n";
    for (std::size_t i = 0; i < count; ++i) out += pool[random() % pool.size()] + (random() % 5 ? " " : "\n");
    return out;
  };
  const char* folders[] = {"", "a/", "a/b/", "c d/", "docs/", "node_modules/", "Dist/", "ünï/"};
  const char* kinds[] = {".md", ".mdx", ".markdown", ".MD", ".txt"};
  for (int i = 0; i < 400; ++i) {
    // The running number makes each name unique, so no note overwrites an earlier one.
    const std::string rel = std::string(folders[random() % std::size(folders)]) + "n" + std::to_string(i) +
                            kinds[random() % std::size(kinds)];
    vault.write(rel, text(random() % 300));
  }
  // Names that are no UTF-8 answer their name hits replaced as their relative paths are.
  vault.write("a/cat-\xFF\xC3.md", "dog\n");
  vault.write("\xE2\x82 dog.md", "cat\n");
  vault.write("empty.md", "");
  vault.write("bom-only.md", "\xEF\xBB\xBF");
  // Past the read limit, and across it in the middle of a character.
  vault.write("long.md", std::string(1048575, 'a') + "\xC3\xBC cat\n");
  vault.write("exact.md", std::string(1048576, 'b'));
  fs::create_symlink(vault / "a/n1.md", vault / "link-inside.md");
  TempDir outside;
  outside.write("out.md", "cat outside\n");
  fs::create_symlink(outside / "out.md", vault / "link-outside.md");
  fs::create_directory_symlink(vault / "a", vault / "docs/also-a");
  fs::create_symlink(vault / "missing.md", vault / "dangling.md");
  // A pipe has a note's name but is no regular file. Opening it for reading could wait for a
  // writer that never comes, so a search that tried would hang here.
  ASSERT_EQ(::mkfifo((vault / "pipe.md").c_str(), 0600), 0);
  expect_same_answers(vault.path(), {"cat", "über", "straße", "istanbul", "σοφος", "k cat", "zebra", "title", "cat -dog",
                                     "cat OR zebra", "path:a cat", "file:.mdx dog", "\"cat dog\"", "aaa", "😀 dog",
                                     "ü cat", "bb", "\"cat\ndog\"", "\"cat\r\"", "ca"});
}

}  // namespace
}  // namespace wexa
