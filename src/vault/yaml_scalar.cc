/*
 * Writes a JSON value as YAML on a single line. A string stays unquoted only if it passes the
 * character rules, is no reserved word and reads back through parse_yaml as itself; otherwise it
 * becomes a JSON string literal, which YAML reads as a double-quoted scalar. Arrays apply the same
 * choice to each element, while an object switches to compact JSON for everything inside it, so
 * strings there are quoted even when plain would do.
 */
#include "vault/yaml_scalar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "shell/unicode_chars.h"
#include "vault/front_matter_reader.h"

namespace wexa {
namespace {

using namespace std::string_view_literals;

// Words that YAML readers of either version type as something other than a string.
constexpr std::array kReservedWords = {"true"sv, "false"sv, "yes"sv, "no"sv, "on"sv,
                                       "off"sv,  "y"sv,     "n"sv,   "null"sv, "~"sv};
// The comma, colon, '#', brackets and braces are missing on purpose of the format: they would end
// or split a plain scalar, above all inside "[a, b]".
constexpr std::string_view kPlainMarks = " !&'()+-./?_";

std::string string_literal(const std::string& s) {
  // Non-ASCII text is kept rather than escaped, and invalid UTF-8 is replaced, where the default
  // handler would throw.
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// JSON without spaces, numbers in the number text.
std::string compact_json(const json& v) {
  switch (v.type()) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return number_text(v);
    case json::value_t::string:
      return string_literal(v.get_ref<const std::string&>());
    case json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + compact_json(v[i]);
      return out + "]";
    }
    case json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        out += (first ? "" : ",") + string_literal(key) + ":" + compact_json(item);
        first = false;
      }
      return out + "}";
    }
    case json::value_t::binary:
      return compact_json(json(v.get_binary()));
    default:
      return v.dump();
  }
}

bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_plain_char(int c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9') || kPlainMarks.find(static_cast<char>(c)) != std::string_view::npos;
  if (c < 0xAA) return false;
  return is_alphabetic(c) || (c >= 0xB2 && is_numeric(c));
}

bool is_reserved_word(std::string_view s) {
  // The longest reserved word, "false", has five letters, so longer strings need no lower-cased
  // copy.
  if (s.size() > 5) return false;
  std::string lower(s);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (auto w : kReservedWords)
    if (lower == w) return true;
  return false;
}

bool can_be_plain(const std::string& s) {
  if (s.empty()) return false;
  int first = -1, last = -1;
  for (std::size_t i = 0; i < s.size();) {
    auto [c, next] = code_point_at(s, i);
    // A negative code point is refused here too, so such text ends up in the quoted form.
    if (c < 0 || !is_plain_char(c)) return false;
    if (first < 0) first = c;
    last = c;
    i = next;
  }
  // Digits and marks may follow but not lead: "2024" could read as a number, and "-x" or " lead"
  // are quoted as well.
  if (!(is_ascii_letter(first) || first == '_' || (first >= 0xAA && is_alphabetic(first)))) return false;
  // YAML strips white space at the end of a plain scalar, so "trailing " would come back shorter.
  if (is_white_space(last)) return false;
  if (is_reserved_word(s)) return false;
  // The last word goes to the reader itself: whatever the rules above miss, a plain scalar
  // that reads back as anything but this very string must be quoted.
  auto back = parse_yaml(s);
  return back && back->is_string() && back->get_ref<const std::string&>() == s;
}

}  // namespace


std::string format_yaml_scalar(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return number_text(value);
    case json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      return can_be_plain(s) ? s : string_literal(s);
    }
    case json::value_t::array: {
      std::string out = "[";
      // Elements go through the same function, so "a, b" is quoted for its comma and cannot turn
      // into two elements; nested arrays recurse.
      for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + format_yaml_scalar(value[i]);
      return out + "]";
    }
    default:
      return compact_json(value);
  }
}

}  // namespace wexa
