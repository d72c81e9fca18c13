/*
 * Turns the raw text of a page or module into facts about it by small byte rules, without building
 * a syntax tree. The usual path starts at astro_script, which cuts out the front script and strips
 * its comments; the other scanners know nothing of comments, so they expect text that has been
 * through it. Views returned by find_declaration point into the caller's text and live only as
 * long as that text does. The scanners share no state, and input that fits no rule yields nothing
 * or an empty list.
 */
#include "project/source/script_scan.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "project/source/js_syntax.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Only `a` is folded, so `lower` must already be in lower case or an equal word is missed.
bool equals_ascii_nocase(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() && std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
           if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
           return x == y;
         });
}

// The text after the last '.' of the file name; none for a name whose only '.' leads it.
std::optional<std::string_view> extension_of(std::string_view path) {
  // The folder part is cut off first, so in "dir.astro/.astro" the dot of the folder is not taken
  // for that of an extension.
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::size_t skip_ascii_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_ascii_space(text[i])) ++i;
  return i;
}

// The words of a line, split at Unicode white space and at '*', empty words dropped.
std::vector<std::string_view> line_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0, i = 0;
  while (i < line.size()) {
    auto cp = code_point_at(line, i);
    // Splitting at '*' as well makes "function* walk()" give "function" and "walk()", so a
    // generator reads like a plain function.
    if (cp.value == '*' || is_white_space(cp.value)) {
      if (i > start) words.push_back(line.substr(start, i - start));
      start = cp.next;
    }
    i = cp.next;
  }
  if (line.size() > start) words.push_back(line.substr(start));
  return words;
}

// Skips the leading modifiers, then wants a declaring keyword and, right after it, a word that
// begins with exactly `name`.
bool declares(std::string_view line, std::string_view name) {
  if (name == "default") return line.size() >= 14 && line.starts_with("export default");
  auto words = line_words(line);
  std::size_t w = 0;
  while (w < words.size() && (words[w] == "export" || words[w] == "default" || words[w] == "async")) ++w;
  if (w >= words.size()) return false;
  auto kind = words[w];
  if (kind != "const" && kind != "let" && kind != "var" && kind != "function") return false;
  if (w + 1 >= words.size()) return false;
  auto word = words[w + 1];
  // The word may carry more text after the name, as in "foo<T>" or "walk()". The byte following
  // the name decides: '<' ends the identifier, while the 'd' of "food" continues it, so "food"
  // does not declare "foo".
  if (!word.starts_with(name)) return false;
  return word.size() == name.size() || !is_identifier_byte(word[name.size()]);
}

// Words that can stand before '(' without being the name of a called function.
bool is_call_keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kKeywords = {
      "if", "for", "while", "switch", "catch", "function", "return", "typeof", "await", "new", "super", "import"};
  return std::find(kKeywords.begin(), kKeywords.end(), name) != kKeywords.end();
}

// The piece after the last separator is kept even when empty, so an empty text gives one empty
// piece; callers have to skip empties.
std::vector<std::string_view> split_at(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

// One import statement starting at the "import" at `at`; appends its bindings.
void read_import(std::string_view script, std::size_t at, std::vector<ImportBinding>& out) {
  auto before = script.substr(0, at);
  while (!before.empty() && (before.back() == ' ' || before.back() == '\t')) before.remove_suffix(1);
  // A statement may start only at the beginning of the text, after a line feed or after ';',
  // spaces and tabs aside. "foo() import a from 'x'" is refused here, "foo(); import a from 'x'"
  // is read.
  if (!before.empty() && before.back() != ';' && before.back() != '\n') return;

  std::size_t after = at + 6;
  std::size_t first = skip_ascii_space(script, after);
  if (first < script.size()) {
    char c = script[first];
    // A quote here means a side-effect import, '(' a dynamic import and '.' is import.meta; none
    // of them binds a name.
    if (c == '"' || c == '\'' || c == '(' || c == '.') return;
  }

  auto rest = script.substr(first);
  std::optional<std::size_t> from_at;
  std::size_t quote_at = 0;
  std::size_t search = 0;
  // The word "from" counts only when a quote follows it, so a binding may itself be called from:
  // in "from from 'x'" the hit at 0 is passed over and the one at 5 is taken.
  for (auto f = find_next_identifier(rest, "from", search); f != std::string_view::npos;
       f = find_next_identifier(rest, "from", search)) {
    auto q = skip_ascii_space(rest, f + 4);
    if (q < rest.size() && (rest[q] == '"' || rest[q] == '\'')) {
      from_at = f;
      quote_at = q;
      break;
    }
  }
  if (!from_at) return;
  char quote = rest[quote_at];
  auto close = rest.find(quote, quote_at + 1);
  if (close == std::string_view::npos) return;
  std::string source(rest.substr(quote_at + 1, close - quote_at - 1));

  // from_at is counted from `first`, so the white space between `after` and `first` is added back.
  // For "import a from 'x'" after is 6, first 7 and from_at 2, which slices three bytes, " a ",
  // trimmed to "a".
  auto clause = trim_white_space(script.substr(after, first - after + *from_at));
  if (clause.starts_with("type ") || clause.starts_with("type{")) return;

  std::string_view head = clause, named;
  bool has_named = false;
  auto open = clause.find('{');
  auto shut = clause.rfind('}');
  // The order check keeps the length below from wrapping when a '}' comes before the '{'.
  if (open != std::string_view::npos && shut != std::string_view::npos && open < shut) {
    named = clause.substr(open + 1, shut - open - 1);
    head = clause.substr(0, open);
    has_named = true;
  }

  // The head of "D, { a }" is "D, ", whose second piece is empty and skipped.
  for (auto piece : split_at(head, ',')) {
    piece = trim_white_space(piece);
    if (piece.empty()) continue;
    if (piece.starts_with('*')) {
      auto tail = trim_white_space(piece.substr(1));
      if (tail.size() > 1 && tail.starts_with("as"))
        out.push_back({std::string(trim_white_space(tail.substr(2))), "*", source});
      continue;
    }
    // A piece that is no identifier, such as "a-b", is dropped without affecting the others.
    if (is_js_identifier(piece)) out.push_back({std::string(piece), "default", source});
  }
  if (!has_named) return;
  for (auto piece : split_at(named, ',')) {
    piece = trim_white_space(piece);
    if (piece.empty() || piece.starts_with("type ")) continue;
    // The four bytes of " as " separate the two names: "b as c" has it at 1, so the local name
    // starts at 5 and the imported name is "b".
    if (auto as = piece.find(" as "); as != std::string_view::npos) {
      out.push_back({std::string(trim_white_space(piece.substr(as + 4))),
                     std::string(trim_white_space(piece.substr(0, as))), source});
    } else {
      out.push_back({std::string(piece), std::string(piece), source});
    }
  }
}

}  // namespace

std::string astro_script(std::string_view path, std::string_view text) {
  auto ext = extension_of(path);
  if (!ext || !equals_ascii_nocase(*ext, "astro")) return strip_comments(text);
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  auto lead = trim_white_space_start(text);
  // Without an opening fence the whole text counts as script, markup included.
  if (!lead.starts_with("---")) return strip_comments(text);

  auto r = lead.substr(3);
  // The rest of the opening fence line always belongs to the script.
  auto eol = r.find('\n');
  if (eol == std::string_view::npos) return strip_comments(r);
  std::size_t line_start = eol + 1;
  while (line_start < r.size()) {
    auto end = r.find('\n', line_start);
    auto line = r.substr(line_start, end == std::string_view::npos ? std::string_view::npos : end - line_start);
    // The line must be exactly three dashes once trimmed, so "----" stays part of the script.
    // Comments are stripped only after this cut, which keeps an apostrophe in the page body from
    // ever opening a literal in strip_comments.
    if (trim_white_space(line) == "---") return strip_comments(r.substr(0, line_start));
    if (end == std::string_view::npos) break;
    line_start = end + 1;
  }
  // No closing fence was found, so everything after the opening dashes is script.
  return strip_comments(r);
}

std::optional<std::string_view> find_declaration(std::string_view text, std::string_view name) {
  // A declaring line holds the name itself, so only the lines around its occurrences are
  // tested, in text order: the first of them that declares it is the first such line at all.
  std::string_view needle = name == "default" ? "export default" : name;
  if (needle.empty()) return std::nullopt;
  std::size_t from = 0;
  while (true) {
    auto hit = find_text(text, needle, from);
    if (hit == std::string_view::npos) return std::nullopt;
    // At offset 0, hit - 1 would wrap to npos and rfind would search the whole text, giving a line
    // start behind the hit.
    auto nl = hit == 0 ? std::string_view::npos : text.rfind('\n', hit - 1);
    std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
    auto eol = text.find('\n', hit);
    std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    if (is_identifier_start_byte(text[line_start]) && declares(text.substr(line_start, next - line_start), name)) {
      // The block runs to the next top-level line.
      std::size_t pos = next;
      // Blank lines, indented lines and a lone "}" do not start with an identifier character, so a
      // function's body and its closing brace stay in the block.
      while (pos < text.size() && !is_identifier_start_byte(text[pos])) {
        auto e = text.find('\n', pos);
        pos = e == std::string_view::npos ? text.size() : e + 1;
      }
      return text.substr(line_start, pos - line_start);
    }
    from = next;  // the rest of this line has been judged
  }
}

// find_next_identifier moves `from` past each hit, so the loop advances even when read_import
// rejects the statement.
std::vector<ImportBinding> parse_imports(std::string_view script) {
  std::vector<ImportBinding> bindings;
  std::size_t from = 0;
  for (auto at = find_next_identifier(script, "import", from); at != std::string_view::npos;
       at = find_next_identifier(script, "import", from))
    read_import(script, at, bindings);
  return bindings;
}

std::vector<std::string> called_identifiers(std::string_view text) {
  std::vector<std::string> names;
  // Every recorded name is a slice of the text ("x.map" included), so slices serve as keys.
  std::unordered_set<std::string_view> seen;
  // Each call is an identifier followed, after ASCII white space, by '('. Going from each '('
  // back to its identifier finds the same calls, in the same order, as reading every
  // identifier forward, while touching far fewer bytes.
  for (std::size_t paren = text.find('('); paren != std::string_view::npos; paren = text.find('(', paren + 1)) {
    std::size_t end = paren;
    while (end > 0 && is_ascii_space(text[end - 1])) --end;
    std::size_t i = end;
    while (i > 0 && is_identifier_byte(text[i - 1])) --i;
    // The walk back also takes digits, so "1f(" arrives here starting at '1' and is refused.
    if (i == end || !is_identifier_start_byte(text[i])) continue;
    auto ident = text.substr(i, end - i);
    std::string_view name;
    if (i > 0 && text[i - 1] == '.') {
      std::size_t r = i - 1;
      while (r > 0 && is_identifier_byte(text[r - 1])) --r;
      bool chained = r > 0 && text[r - 1] == '.';
      // For "x.map(" r stops at 'x' and the slice is "x.map". In "a.b.c(" a further '.' precedes
      // "b", so it is a longer chain; in ").h(" the receiver is empty. Member names skip the
      // keyword test, so "p.catch(" is recorded.
      if (r < i - 1 && !chained) name = text.substr(r, end - r);
    } else if (!is_call_keyword(ident)) {
      name = ident;
    }
    if (!name.empty() && seen.insert(name).second) names.emplace_back(name);
  }
  return names;
}

bool renders_entry_content(std::string_view script, std::string_view page_text) {
  std::size_t from = 0;
  for (auto at = find_next_identifier(script, "render", from); at != std::string_view::npos;
       at = find_next_identifier(script, "render", from)) {
    auto after = skip_ascii_space(script, at + 6);
    if (after < script.size() && script[after] == '(') return true;
  }
  // The previous search left `from` at the end of the script, so it must go back to 0 before each
  // new word.
  from = 0;
  if (find_next_identifier(script, "Content", from) != std::string_view::npos) return true;
  from = 0;
  for (auto at = find_next_identifier(page_text, "Content", from); at != std::string_view::npos;
       at = find_next_identifier(page_text, "Content", from))
    if (at > 0 && (page_text[at - 1] == '.' || page_text[at - 1] == '<')) return true;
  return false;
}

}  // namespace wexa
