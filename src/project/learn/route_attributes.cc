/*
 * Scans page source as plain text to learn how entry ids become URL parameters, and fills a
 * RouteRule with what it finds. The id scanners share one path: method_calls finds a `.method`
 * call and the receiver before it, the receiver is tested for being an id, and the arguments are
 * matched against a few accepted shapes. A shape outside these yields nothing rather than a guess.
 * fill_route_attributes runs the scanners over the page body and, for excluded prefixes, also over
 * the texts of imported functions. The route must arrive with its collection, URL prefix and
 * renders flag set, because the extra route copies them.
 */
#include "project/learn/route_attributes.h"

#include <algorithm>

#include "project/learn/collections.h"
#include "project/learn/page_params.h"
#include "project/resolve/js_value.h"
#include "project/source/object_literal.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

bool is_space(char c) { return is_ascii_space(c); }

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// The dot counts, so a member chain is taken as one receiver. Brackets do not: in `f(x).id.match`
// the walk back stops at `)` and the receiver is `.id`.
bool is_receiver_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '.';
}

struct MethodCall {
  std::string_view receiver;
  std::size_t receiver_start;
  std::size_t after_name;  // offset just after the method name
};

// Each whole-identifier occurrence of `.method` with its receiver.
std::vector<MethodCall> method_calls(std::string_view text, std::string_view method) {
  std::vector<MethodCall> calls;
  for (auto at : find_identifier(text, method)) {
    if (at == 0 || text[at - 1] != '.') continue;
    // In `!p.id.match(` the name starts at 6, so `end` is 5 and the walk back stops at 1, after
    // the `!`. The receiver is `p.id`.
    std::size_t end = at - 1, start = end;
    while (start > 0 && is_receiver_byte(text[start - 1])) --start;
    calls.push_back({text.substr(start, end - start), start, at + method.size()});
  }
  return calls;
}

// `p.data.id` is a field of the entry's data, not its id, and is refused. A bare `data.id` still
// passes, having no dot before `data`, so callers must decide about it themselves.
bool is_id_receiver(std::string_view r) {
  return (r == "id" || r.ends_with(".id")) && r.find(".data.") == std::string_view::npos;
}

// Judges the nearest non-space character before the receiver: `! p.id` is negated, while `!(p.id`
// is not.
bool negated(std::string_view text, std::size_t receiver_start) {
  auto before = text.substr(0, receiver_start);
  while (!before.empty() && is_space(before.back())) before.remove_suffix(1);
  return before.ends_with('!');
}

// The trimmed arguments of the call whose name ends at `after_name`.
std::optional<std::vector<std::string_view>> argument_list(std::string_view text, std::size_t after_name) {
  auto open = skip_space(text, after_name);
  if (open >= text.size() || text[open] != '(') return std::nullopt;
  auto close = find_closing_bracket(text, open);
  if (!close) return std::nullopt;
  std::vector<std::string_view> args;
  // find_closing_bracket answers the offset just past the bracket. For `('a', '')` with open at 0,
  // *close is 9, and the 7 characters between the brackets are split.
  for (auto piece : split_top_level_commas(text.substr(open + 1, *close - 1 - (open + 1))))
    args.push_back(trim_white_space(piece));
  return args;
}

bool is_empty_literal(std::string_view text) {
  text = trim_white_space(text);
  return text.size() == 2 && text[0] == text[1] && (text[0] == '\'' || text[0] == '"' || text[0] == '`');
}

// Steps by code point, so a multi-byte letter is judged whole. Empty text passes; callers that
// need content check for it first.
bool all_chars(std::string_view text, bool (*allowed)(int)) {
  for (std::size_t i = 0; i < text.size();) {
    auto cp = code_point_at(text, i);
    if (!allowed(cp.value)) return false;
    i = cp.next;
  }
  return true;
}

// A negative value is refused here, before is_alphabetic and is_numeric are asked.
bool is_alnum(int c) { return c >= 0 && (is_alphabetic(c) || is_numeric(c)); }
bool is_prefix_char(int c) { return is_alnum(c) || c == '-' || c == '_' || c == '.'; }
bool is_index_char(int c) { return is_alnum(c) || c == '-' || c == '_'; }

std::string without_backslashes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\\') out.push_back(c);
  return out;
}

// Changes `\/` alone. Other backslashes stay, so dropped_prefix_of can still see an escape such as
// `\d` and refuse the candidate.
std::string unescape_slashes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/') {
      out.push_back('/');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void add_unique(std::vector<std::string>& list, std::string value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

// With LOCAL = 'docs', the template `^${LOCAL}/` loses its caret, LOCAL evaluates to docs and the
// remaining slash is appended, giving `docs/`. One placeholder that is unclosed or does not
// evaluate to a string makes the whole prefix unknown.
std::optional<std::string> constructed_prefix(std::string_view arg, std::string_view script,
                                              const std::filesystem::path& folder, const ResolutionContext& ctx) {
  // `new RegExp(` has 11 characters and the closing bracket makes 12. The caller has checked both
  // ends, so the subtraction cannot wrap.
  auto inside = trim_white_space(arg.substr(11, arg.size() - 12));
  // The size test keeps a lone backtick from counting as both the opening and the closing one.
  if (inside.size() < 2 || inside.front() != '`' || inside.back() != '`') return std::nullopt;
  auto content = inside.substr(1, inside.size() - 2);
  if (!content.starts_with('^')) return std::nullopt;
  content.remove_prefix(1);
  std::string built;
  ScriptScope scope{script, folder};
  while (auto marker = template_marker_position(content)) {
    built.append(content.substr(0, *marker));
    auto close = content.find('}', *marker + 2);
    if (close == std::string_view::npos) return std::nullopt;
    auto value = evaluate_js_value(content.substr(*marker + 2, close - *marker - 2), scope, ctx, 0);
    if (!value || !value->is_string()) return std::nullopt;
    built += value->get_ref<const std::string&>();
    content.remove_prefix(close + 1);
  }
  built.append(content);
  return unescape_slashes(built);
}

}  // namespace

// Two passes over the text, so startsWith prefixes come before match prefixes whatever their order
// in the source.
void collect_not_page_prefixes(std::string_view text, std::vector<std::string>& prefixes) {
  for (const auto& call : method_calls(text, "startsWith")) {
    if (!is_id_receiver(call.receiver) || call.receiver.starts_with("data.")) continue;
    if (!negated(text, call.receiver_start)) continue;
    auto i = skip_space(text, call.after_name);
    if (i >= text.size() || text[i] != '(') continue;
    i = skip_space(text, i + 1);
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"' && text[i] != '`')) continue;
    auto close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) continue;
    auto prefix = text.substr(i + 1, close - i - 1);
    // A template with `${` has no fixed text to record. Slashes are allowed here, so
    // `posts/archive/` is kept whole, unlike in the match pass.
    if (!prefix.empty() && prefix.find("${") == std::string_view::npos) add_unique(prefixes, std::string(prefix));
  }
  for (const auto& call : method_calls(text, "match")) {
    if (!is_id_receiver(call.receiver)) continue;
    // `data.id` is the entry's id when a callback names its whole parameter `data`. With `({ data
    // }) =>` it is a field of the entry's data, so one of these parameter forms must appear before
    // the call.
    if (call.receiver == "data.id") {
      auto before = text.substr(0, call.receiver_start);
      if (find_text(before, "(data) =>") == std::string_view::npos &&
          find_text(before, "(data: ") == std::string_view::npos && find_text(before, "data =>") == std::string_view::npos)
        continue;
    }
    auto i = skip_space(text, call.after_name);
    if (i >= text.size() || text[i] != '(') continue;
    auto rest = text.substr(skip_space(text, i + 1));
    std::string prefix;
    // The lookahead itself excludes the prefix, so no `!` is required. `/^(?!` has 5 characters,
    // which is where the prefix starts.
    if (rest.starts_with("/^(?!")) {
      auto end = rest.find(")/", 5);
      if (end == std::string_view::npos) continue;
      prefix = without_backslashes(rest.substr(5, end - 5));
    } else if (negated(text, call.receiver_start) && rest.starts_with("/^")) {
      // The prefix ends at the first slash, escaped or not: `/^archive\/old/` leaves `archive\`,
      // which becomes `archive`.
      auto end = rest.find('/', 2);
      if (end == std::string_view::npos) continue;
      prefix = without_backslashes(rest.substr(2, end - 2));
    } else {
      continue;
    }
    // Other characters mean regex syntax or a slash, as in `drafts\/`, and then no prefix is
    // recorded.
    if (!prefix.empty() && all_chars(prefix, is_prefix_char)) add_unique(prefixes, std::move(prefix));
  }
}

std::optional<std::string> index_name_of(std::string_view body) {
  for (const auto& call : method_calls(body, "replace")) {
    if (!is_id_receiver(call.receiver) || call.receiver.starts_with("data.")) continue;
    auto args = argument_list(body, call.after_name);
    if (!args || args->size() != 2 || !is_empty_literal((*args)[1])) continue;
    auto content = string_literal_value((*args)[0]);
    if (!content || content->size() < 2 || !content->starts_with('/')) continue;
    auto name = content->substr(1);
    // '/index' gives `index`. '/a/b' leaves `a/b`, whose slash is refused, and the search goes on
    // to the next call.
    if (all_chars(name, is_index_char)) return std::string(name);
  }
  return std::nullopt;
}

// Unlike index_name_of, this stops at the first `.replace(`: when that call does not fit, later
// ones in the chain are not tried.
std::optional<std::string> dropped_prefix_of(std::string_view value, std::string_view script,
                                             const std::filesystem::path& folder, const ResolutionContext& ctx) {
  auto at = find_text(value, ".replace(");
  if (at == std::string_view::npos) return std::nullopt;
  // `.replace` has 8 characters, so at + 8 is the opening bracket that argument_list expects.
  auto args = argument_list(value, at + 8);
  if (!args || args->size() != 2 || !is_empty_literal((*args)[1])) return std::nullopt;
  auto arg = (*args)[0];
  std::optional<std::string> candidate;
  if (auto literal = string_literal_value(arg)) {
    candidate = std::string(*literal);
  } else if (arg.starts_with("/^") && arg.size() > 2 && arg.ends_with('/')) {
    // Cuts `/^` and the final slash: `/^blog\//` becomes `blog\/`, then `blog/`. A regex with
    // flags does not end in a slash and gives no candidate.
    candidate = unescape_slashes(arg.substr(2, arg.size() - 3));
  } else if (arg.starts_with("new RegExp(") && arg.size() > 11 && arg.ends_with(')')) {
    candidate = constructed_prefix(arg, script, folder, ctx);
  }
  if (!candidate || candidate->size() < 2 || !candidate->ends_with('/')) return std::nullopt;
  // Leaves just a single plain folder with its slash. `blog/` passes; `blog/2024/` has an inner
  // slash, and `b.g/` has a dot that a regex would read as any character.
  if (contains_any_char(std::string_view(*candidate).substr(0, candidate->size() - 1), "/*+?([\\.")) return std::nullopt;
  return candidate;
}

std::optional<RouteRule> fill_route_attributes(RouteRule& route, const PageRouteInput& page,
                                               const std::vector<RouteRule>& candidates,
                                               const ResolutionContext& ctx) {
  // The first segment's parameter: a rest one when there is one, else a plain locale one.
  const auto& name0 = page.rest0 ? page.rest0 : page.loc0;
  if (name0 && is_locale_param(*name0)) {
    // A data field with the parameter's own name is preferred; the common locale names are the
    // fallback.
    if (has_data_member(page.body, *name0)) route.locale_field = *name0;
    else route.locale_field = first_data_member(page.body, {"lang", "locale", "language", "lng"});
  }

  collect_not_page_prefixes(page.body, route.not_page_prefixes);
  for (const auto& function : page.functions)
    for (const auto& text : function.texts) collect_not_page_prefixes(text, route.not_page_prefixes);

  route.index_name = index_name_of(page.body);
  route.keeps_folders = params_mention_file_path(page.body);
  route.slug_field = slug_field_from_params(page.body, page.param);
  if (auto value = params_value(page.body, page.param))
    route.dropped_prefix = dropped_prefix_of(*value, page.script, page.folder, ctx);

  // A rest segment may be empty in Astro, so such a page can serve URLs with and without a locale.
  // The extra route stands for the form with one, and is due when no data field supplies the
  // locale.
  if (route.locale_field || !page.rest0 || !is_locale_param(*page.rest0)) return std::nullopt;
  // A locale-prefixed route with the same collection and prefix already covers that form, so a
  // second one would be a duplicate.
  for (const auto& other : candidates)
    if (other.collection == route.collection && other.url_prefix == route.url_prefix && other.locale_prefixed)
      return std::nullopt;
  RouteRule extra;
  extra.collection = route.collection;
  extra.url_prefix = route.url_prefix;
  extra.locale_prefixed = true;
  extra.keeps_folders = route.keeps_folders;
  extra.slug_field = route.slug_field;
  extra.not_page_prefixes = route.not_page_prefixes;
  extra.index_name = route.index_name;
  extra.renders = route.renders;
  return extra;
}

}  // namespace wexa
