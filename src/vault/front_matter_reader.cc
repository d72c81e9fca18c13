#include "vault/front_matter_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include <yaml-cpp/yaml.h>

#include "shell/json_limits.h"
#include "shell/unicode_chars.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

constexpr std::size_t kHeadBytes = 8192;
constexpr std::size_t kLongestRead = 1048576;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Reads until `limit` bytes are in `out` or the file ends; false on a read error.
bool read_up_to(int fd, std::string& out, std::size_t limit) {
  char buf[65536];
  while (out.size() < limit) {
    ssize_t got = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  return true;
}

bool all_of(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<json> unsigned_in_base(std::string_view digits, int base) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return json(n);
}

// [-+]? [0-9]+, into the 64-bit range of JSON integers.
std::optional<json> decimal_integer(std::string_view s) {
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!negative) return unsigned_in_base(s, 10);
  std::string text = "-" + std::string(s);
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return json(n);
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_float_text(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
  } else if (int_digits == 0) {
    return false;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

std::optional<json> float_value(std::string_view s) {
  const bool negative = s.front() == '-';
  if (s.front() == '+' || s.front() == '-') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold reads as zero, as a decimal reader rounds it; too large does not fit.
    auto e = s.find_first_of("eE");
    if (e == std::string_view::npos || s[e + 1] != '-') return std::nullopt;
    v = 0.0;
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  if (negative) v = -v;
  if (!std::isfinite(v)) return std::nullopt;
  return json(v);
}

bool is_null_text(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

std::optional<bool> bool_text(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

std::optional<json> integer_text(std::string_view s, bool& matched) {
  matched = true;
  if (s.starts_with("0o") && all_of(s.substr(2), is_octal)) return unsigned_in_base(s.substr(2), 8);
  if (s.starts_with("0x") && all_of(s.substr(2), is_hex)) return unsigned_in_base(s.substr(2), 16);
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (all_of(digits, is_digit)) return decimal_integer(s);
  matched = false;
  return std::nullopt;
}

// Typing by an explicit core tag (!!null, !!bool, !!int, !!float); text that does not match
// the tag's form is a broken document.
std::optional<json> typed_by_tag(std::string_view tag, std::string_view s) {
  if (tag == "null") return is_null_text(s) ? std::optional<json>(json(nullptr)) : std::nullopt;
  if (tag == "bool") {
    auto b = bool_text(s);
    return b ? std::optional<json>(json(*b)) : std::nullopt;
  }
  if (tag == "int") {
    bool matched = false;
    auto n = integer_text(s, matched);
    return matched ? n : std::nullopt;
  }
  if (is_float_text(s)) return float_value(s);
  return std::nullopt;
}

class Converter {
 public:
  explicit Converter(std::size_t budget) : budget_(budget) {}

  std::optional<json> convert(const YAML::Node& node, int depth = 1) {
    // Aliases share one node in the parsed tree; expanding them unchecked turns a few lines
    // ("billion laughs") into more values than memory holds. The budget counts values and the
    // bytes of scalars.
    if (budget_ == 0) return std::nullopt;
    --budget_;
    // Every later use of a value recurses once per level; deeper than the one limit is unreadable.
    if ((node.IsSequence() || node.IsMap()) && depth > kMaxNesting) return std::nullopt;
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        return json(nullptr);
      case YAML::NodeType::Scalar:
        // Each alias of a scalar copies its text, so the bytes count against the budget too.
        if (node.Scalar().size() > budget_) return std::nullopt;
        budget_ -= node.Scalar().size();
        return scalar(node);
      case YAML::NodeType::Sequence: {
        json out = json::array();
        for (const auto& item : node) {
          auto v = convert(item, depth + 1);
          if (!v) return std::nullopt;
          out.push_back(std::move(*v));
        }
        return out;
      }
      case YAML::NodeType::Map: {
        json out = json::object();
        for (const auto& pair : node) {
          std::string key;
          if (pair.first.IsNull()) key = "null";
          else if (pair.first.IsScalar()) key = utf8_lossy(pair.first.Scalar());
          else return std::nullopt;
          if (key.size() > budget_) return std::nullopt;
          budget_ -= key.size();
          auto v = convert(pair.second, depth + 1);
          if (!v) return std::nullopt;
          out[key] = std::move(*v);
        }
        return out;
      }
    }
    return std::nullopt;
  }

 private:
  static std::optional<json> scalar(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    // An escape such as "\ud800" decodes to bytes that are not UTF-8; the answer must stay encodable.
    const std::string text = utf8_lossy(node.Scalar());
    constexpr std::string_view kCore = "tag:yaml.org,2002:";
    // "!" marks a quoted or block scalar: always a string, whatever it spells.
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return json(text);
    if (tag.starts_with(kCore)) {
      std::string_view name = std::string_view(tag).substr(kCore.size());
      if (name == "null" || name == "bool" || name == "int" || name == "float") return typed_by_tag(name, text);
    }
    return type_plain_scalar(text);
  }

  std::size_t budget_;
};

}  // namespace

bool opens_front_matter(std::string_view line) { return trim_white_space_end(line) == "---"; }

bool closes_front_matter(std::string_view line) {
  auto trimmed = trim_white_space_end(line);
  return trimmed == "---" || trimmed == "...";
}

std::optional<std::string_view> extract_front_matter_block(std::string_view text) {
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  auto next_line = [&](std::size_t from) {
    auto nl = text.find('\n', from);
    return nl == std::string_view::npos ? text.size() : nl + 1;
  };
  std::size_t end = next_line(0);
  if (text.empty() || !opens_front_matter(text.substr(0, end))) return std::nullopt;
  const std::size_t start = end;
  for (std::size_t at = start; at < text.size(); at = end) {
    end = next_line(at);
    if (closes_front_matter(text.substr(at, end - at))) return text.substr(start, at - start);
  }
  return std::nullopt;
}

json read_front_matter(const std::filesystem::path& path) {
  // Non-blocking, and regular files only: a pipe or device named like a note must not hang
  // the scan.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return json::object();
  struct stat st;
  std::string bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_up_to(fd, bytes, kHeadBytes);
  std::optional<json> value;
  if (ok) {
    std::string text = utf8_lossy(bytes);
    auto block = extract_front_matter_block(text);
    std::string_view head = bytes;
    if (head.starts_with(kBom)) head.remove_prefix(kBom.size());
    // Only a head that opens a block and is cut off before it closes is worth reading on.
    if (!block && head.size() > 2 && head.starts_with("---") && bytes.size() == kHeadBytes) {
      ok = read_up_to(fd, bytes, kLongestRead);
      if (ok) {
        text = utf8_lossy(bytes);
        block = extract_front_matter_block(text);
      }
    }
    if (ok && block) value = parse_yaml(*block);
  }
  ::close(fd);
  if (value && value->is_object()) return std::move(*value);
  return json::object();
}

std::optional<json> parse_yaml(std::string_view text) {
  try {
    YAML::Node root = YAML::Load(std::string(text));
    return Converter(4 * text.size() + 1024).convert(root);
  } catch (const YAML::Exception&) {
    return std::nullopt;
  }
}

std::optional<json> type_plain_scalar(std::string_view s) {
  if (is_null_text(s)) return json(nullptr);
  if (auto b = bool_text(s)) return json(*b);
  bool matched = false;
  if (auto n = integer_text(s, matched); matched) return n;
  // A float JSON cannot hold (NaN, an infinity, one that overflows) keeps its source text: one
  // such value must not cost the note every other property.
  if (is_float_text(s)) {
    if (auto v = float_value(s)) return v;
  }
  return json(std::string(s));
}

}  // namespace wexa
