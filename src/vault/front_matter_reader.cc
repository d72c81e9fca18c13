#include "vault/front_matter_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <libfyaml.h>

#include "shell/json_limits.h"
#include "shell/unicode_chars.h"
#include "shell/text_helpers.h"
#include "vault/beneath.h"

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

std::string_view token_text(fy_token* token) {
  if (token == nullptr) return {};
  std::size_t length = 0;
  const char* text = fy_token_get_text(token, &length);
  return text == nullptr ? std::string_view() : std::string_view(text, length);
}

// A mapping's members as they come, made into the answer's object once the mapping closes, keys
// in byte order. A key written twice makes the mapping unreadable, as the site's own YAML reader
// refuses it (the library checks for it only when it builds a document, which the reader does
// not). Keys compare as the text they read as: 1 and "1", ~ and null, are one key there too.
// A std::map orders them as they go in; an ordered_json holds them in the order given, so they
// are sorted once at the end instead.
template <class Json>
struct Members {
  Json object = Json::object();
  bool repeated = false;
  void add(std::string key, Json value) {
    auto [at, added] = object.emplace(std::move(key), std::move(value));
    repeated = repeated || !added;
  }
  std::optional<Json> finish() {
    if (repeated) return std::nullopt;
    return std::move(object);
  }
};

template <>
struct Members<ordered_json> {
  std::vector<std::pair<std::string, ordered_json>> items;
  void add(std::string key, ordered_json value) { items.emplace_back(std::move(key), std::move(value)); }
  std::optional<ordered_json> finish() {
    // A front matter's few keys are sorted in place; a long mapping the usual way, with its buffer.
    auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (items.size() <= 32) {
      for (std::size_t i = 1; i < items.size(); ++i)
        for (std::size_t j = i; j > 0 && before(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
    } else {
      std::sort(items.begin(), items.end(), before);
    }
    ordered_json out = ordered_json::object();
    auto& members = out.get_ref<ordered_json::object_t&>();
    members.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i + 1 < items.size() && items[i + 1].first == items[i].first) return std::nullopt;
      members.emplace_back(std::move(items[i].first), std::move(items[i].second));
    }
    return out;
  }
};

// The first document of a YAML stream as JSON, built from the parser's events with a stack of
// its own, so no depth of nesting reaches the call stack. Aliases copy what their anchor
// converted to; one budget counts the values and the bytes of scalars and keys, aliases'
// expansions included, since a few lines of them ("billion laughs") can stand for more values
// than memory holds.
template <class Json>
class EventConverter {
 public:
  EventConverter(std::string_view input, std::size_t budget) : input_(input), budget_(budget) {}

  // Takes the next event; false when the document cannot be read.
  bool take(fy_event* event) {
    switch (event->type) {
      case FYET_SCALAR:
        return scalar(event->scalar.anchor, event->scalar.tag, event->scalar.value);
      case FYET_ALIAS:
        return alias(token_text(event->alias.anchor));
      case FYET_SEQUENCE_START:
        return open(false, event->sequence_start.anchor);
      case FYET_MAPPING_START:
        return open(true, event->mapping_start.anchor);
      case FYET_SEQUENCE_END:
      case FYET_MAPPING_END:
        return close();
      default:
        return true;
    }
  }

  bool done() const { return result_.has_value(); }
  Json take_result() { return std::move(*result_); }

 private:
  struct Anchored {
    Json value;
    std::size_t cost = 0;             // what one more use of it adds to the budget
    int height = 0;                   // levels of collections in it
    std::optional<std::string> key;   // what it reads as in a key's place (scalars only)
  };
  struct Open {
    bool mapping;
    Json list;                 // a sequence's items
    Members<Json> members;     // a mapping's
    std::size_t used_before;   // the budget used before it opened
    int height = 1;
    std::string anchor;
    std::optional<std::string> key;  // a mapping's key waiting for its value
  };

  bool spend(std::size_t n) {
    if (n > budget_ - used_) return false;
    used_ += n;
    return true;
  }
  bool at_key() const { return !stack_.empty() && stack_.back().mapping && !stack_.back().key; }
  int depth() const { return static_cast<int>(stack_.size()) + 1; }  // of a collection opened now

  // Places a finished value where it belongs: a mapping's value, a list's item, or the document.
  void place(Json value, int height) {
    if (stack_.empty()) {
      result_ = std::move(value);
      return;
    }
    Open& parent = stack_.back();
    parent.height = std::max(parent.height, height + 1);
    if (parent.mapping) {
      parent.members.add(std::move(*parent.key), std::move(value));
      parent.key.reset();
    } else {
      parent.list.push_back(std::move(value));
    }
  }

  bool set_key(std::string key) {
    if (!spend(key.size())) return false;
    stack_.back().key = std::move(key);
    return true;
  }

  bool scalar(fy_token* anchor, fy_token* tag_token, fy_token* value) {
    const std::string_view text = scalar_text(value);
    const std::string_view tag = token_text(tag_token);
    const bool plain = fy_token_scalar_style(value) == FYSS_PLAIN;
    // An untagged plain null is a null value, with no text to count.
    const bool null = tag_token == nullptr && plain && is_null_text(text);
    // What the scalar reads as in a key's place, made only where a key or an anchor needs it.
    auto as_key = [&] { return null ? std::string("null") : utf8_lossy(text); };
    const std::size_t cost = 1 + (null ? 0 : text.size());
    if (at_key()) {
      std::string key = as_key();
      if (anchor != nullptr) anchors_[std::string(token_text(anchor))] = {typed(tag, plain, null, text), cost, 0, key};
      return set_key(std::move(key));
    }
    if (!spend(cost)) return false;
    Json v = typed(tag, plain, null, text);
    if (v.is_discarded()) return false;
    if (anchor != nullptr) anchors_[std::string(token_text(anchor))] = {v, cost, 0, as_key()};
    place(std::move(v), 0);
    return true;
  }

  bool alias(std::string_view name) {
    auto it = anchors_.find(std::string(name));
    if (it == anchors_.end()) return false;  // an unknown anchor, or one still open
    const Anchored& a = it->second;
    if (at_key()) {
      if (!a.key) return false;  // a key must be a scalar
      return set_key(*a.key);
    }
    if (a.height > 0 && depth() - 1 + a.height > kMaxNesting) return false;
    if (a.value.is_discarded() || !spend(a.cost)) return false;
    place(a.value, a.height);
    return true;
  }

  bool open(bool mapping, fy_token* anchor) {
    // A key must be a scalar; every later use of a value recurses once per level, so deeper
    // than the one limit is unreadable.
    if (at_key() || depth() > kMaxNesting) return false;
    const std::size_t before = used_;
    if (!spend(1)) return false;
    stack_.push_back({mapping, mapping ? Json() : Json::array(), {}, before, 1,
                      anchor ? std::string(token_text(anchor)) : std::string(), std::nullopt});
    return true;
  }

  bool close() {
    if (stack_.empty()) return false;
    Open done = std::move(stack_.back());
    stack_.pop_back();
    std::optional<Json> finished = done.mapping ? done.members.finish() : std::optional<Json>(std::move(done.list));
    if (!finished) return false;
    Json value = std::move(*finished);
    if (!done.anchor.empty()) anchors_[done.anchor] = {value, used_ - done.used_before, done.height, std::nullopt};
    place(std::move(value), done.height);
    return true;
  }

  // A scalar's value: discarded when its tag asks for a form its text does not have.
  static Json typed(std::string_view tag, bool plain, bool null, std::string_view bytes) {
    if (null) return Json(nullptr);
    // An escape such as "\ud800" decodes to bytes that are not UTF-8; the answer must stay encodable.
    std::string text = utf8_lossy(bytes);
    constexpr std::string_view kCore = "tag:yaml.org,2002:";
    // A quoted or block scalar without a tag, or one tagged "!", is always a string, whatever it spells.
    if ((tag.empty() && !plain) || tag == "!" || tag == "tag:yaml.org,2002:str") return Json(std::move(text));
    std::optional<json> v;
    if (tag.starts_with(kCore) && (tag.substr(kCore.size()) == "null" || tag.substr(kCore.size()) == "bool" ||
                                   tag.substr(kCore.size()) == "int" || tag.substr(kCore.size()) == "float"))
      v = typed_by_tag(tag.substr(kCore.size()), text);
    else
      v = type_plain_scalar(text);
    return v ? as_json(std::move(*v)) : Json(Json::value_t::discarded);
  }

  // A typed scalar as the answer's kind of JSON, its text moved, never copied.
  static Json as_json(json&& v) {
    if constexpr (std::is_same_v<Json, json>) {
      return std::move(v);
    } else {
      switch (v.type()) {
        case json::value_t::string: return Json(std::move(v.get_ref<std::string&>()));
        case json::value_t::boolean: return Json(v.get<bool>());
        case json::value_t::number_integer: return Json(v.get<std::int64_t>());
        case json::value_t::number_unsigned: return Json(v.get<std::uint64_t>());
        case json::value_t::number_float: return Json(v.get<double>());
        default: return Json(nullptr);
      }
    }
  }

  // A scalar's text. A plain scalar on one line is its source bytes as they stand (no escapes,
  // no folding), read from the input in place; the library would copy it into memory of its own.
  std::string_view scalar_text(fy_token* value) const {
    if (fy_token_scalar_style(value) == FYSS_PLAIN) {
      const fy_mark* start = fy_token_start_mark(value);
      const fy_mark* end = fy_token_end_mark(value);
      if (start != nullptr && end != nullptr && start->line == end->line && start->input_pos <= end->input_pos &&
          end->input_pos <= input_.size())
        return input_.substr(start->input_pos, end->input_pos - start->input_pos);
    }
    return token_text(value);
  }

  std::string_view input_;
  std::size_t budget_;
  std::size_t used_ = 0;
  std::vector<Open> stack_;
  std::unordered_map<std::string, Anchored> anchors_;
  std::optional<Json> result_;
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

namespace {

template <class Json>
std::optional<Json> parse_yaml_as(std::string_view text);

// The front matter of a note whose first bytes `head(limit)` reads (none on a read error): the
// first 8,192 bytes, and on to 1 MiB only when they open a block they do not close. An empty
// object without a block or a readable head; none for a block that does not read as a mapping.
template <class Json>
std::optional<Json> front_matter_from(const std::function<std::optional<std::string_view>(std::size_t)>& head) {
  auto bytes = head(kHeadBytes);
  if (!bytes) return Json::object();
  std::string lossy;
  auto text_of = [&](std::string_view b) {
    if (is_valid_utf8(b)) return b;
    lossy = utf8_lossy(b);
    return std::string_view(lossy);
  };
  auto block = extract_front_matter_block(text_of(*bytes));
  std::string_view start = *bytes;
  if (start.starts_with(kBom)) start.remove_prefix(kBom.size());
  // Only a head that opens a block and is cut off before it closes is worth reading on.
  if (!block && start.size() > 2 && start.starts_with("---") && bytes->size() == kHeadBytes) {
    bytes = head(kLongestRead);
    if (!bytes) return Json::object();
    block = extract_front_matter_block(text_of(*bytes));
  }
  if (!block) return Json::object();
  auto value = parse_yaml_as<Json>(*block);
  if (value && value->is_object()) return std::move(*value);
  if (value && value->is_null()) return Json::object();
  return std::nullopt;
}

}  // namespace

json read_front_matter(const std::filesystem::path& path) {
  // Non-blocking, and regular files only: a pipe or device named like a note must not hang
  // the scan.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return json::object();
  json out = read_front_matter(fd);
  ::close(fd);
  return out;
}

namespace {

std::optional<json> front_matter_of_fd(int fd) {
  struct stat st;
  std::string bytes;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular) return json::object();
  return front_matter_from<json>([&](std::size_t limit) -> std::optional<std::string_view> {
    if (!read_up_to(fd, bytes, limit)) return std::nullopt;
    return std::string_view(bytes);
  });
}

}  // namespace

json read_front_matter(int fd) { return front_matter_of_fd(fd).value_or(json::object()); }

bool front_matter_reads(int fd) { return front_matter_of_fd(fd).has_value(); }

namespace {

template <class Json>
Json walked_front_matter(int folder_fd, const char* name, const struct stat& walked, bool link, std::string& buffer,
                         bool& read) {
  read = true;
  auto value = front_matter_from<Json>([&](std::size_t limit) -> std::optional<std::string_view> {
    auto bytes = read_walked_file(folder_fd, name, walked, link, limit, buffer);
    if (!bytes) {
      read = false;
      return std::nullopt;
    }
    return *bytes;
  });
  return value ? std::move(*value) : Json::object();
}

// A parser kept for the next text on the same thread: making one (its diagnostics, its
// document state, its tokens and events, which it recycles) costs a good part of a short
// parse. The library takes a new input safely only once the stream before has ended cleanly:
// after an error, or a stop before the end, the input it was handed can stay in its queue,
// where the next hand-over frees it without taking it out and the one after frees it again.
// Such a parser is destroyed instead, and the next text gets a new one.
class ThreadParser {
 public:
  // The thread's parser set to read `text`; null when none can be made.
  static fy_parser* start(std::string_view text) {
    ThreadParser& slot = mine();
    if (slot.parser_ != nullptr &&
        (fy_parser_reset(slot.parser_.get()) != 0 || fy_parser_set_string(slot.parser_.get(), text.data(), text.size()) != 0))
      slot.drop();
    if (slot.parser_ == nullptr) {
      // Messages stay with the parser, never printed. The library's own depth limit is lower than
      // the one every reader here shares, which the conversion checks as the events come.
      static const fy_diag_cfg quiet = [] {
        fy_diag_cfg cfg;
        fy_diag_cfg_default(&cfg);
        cfg.fp = nullptr;
        cfg.output_fn = [](fy_diag*, void*, const char*, std::size_t) {};
        return cfg;
      }();
      slot.diag_.reset(fy_diag_create(&quiet));
      if (slot.diag_ == nullptr) return nullptr;
      fy_parse_cfg config{};
      config.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DISABLE_ACCELERATORS | FYPCF_DISABLE_MMAP_OPT |
                                                     FYPCF_DISABLE_DEPTH_LIMIT | FYPCF_DEFAULT_VERSION_1_2);
      config.diag = slot.diag_.get();
      slot.parser_.reset(fy_parser_create(&config));
      if (slot.parser_ == nullptr || fy_parser_set_string(slot.parser_.get(), text.data(), text.size()) != 0) {
        slot.drop();
        return nullptr;
      }
    }
    return slot.parser_.get();
  }

  // Ends the read started last: the parser is kept only when its stream ended without an error.
  static void finish(bool ended) {
    ThreadParser& slot = mine();
    if (!ended || slot.parser_ == nullptr || fy_parser_get_stream_error(slot.parser_.get())) slot.drop();
  }

 private:
  static ThreadParser& mine() {
    thread_local ThreadParser slot;
    return slot;
  }
  void drop() {
    parser_.reset();
    diag_.reset();
  }

  std::unique_ptr<fy_diag, void (*)(fy_diag*)> diag_{nullptr, fy_diag_unref};
  std::unique_ptr<fy_parser, void (*)(fy_parser*)> parser_{nullptr, fy_parser_destroy};
};

template <class Json>
std::optional<Json> parse_yaml_as(std::string_view raw) {
  // The YAML library scans a directive holding bytes that are not UTF-8 for ever; a site's file
  // may hold any bytes, so the reader only ever sees UTF-8, the bad bytes replaced.
  std::string lossy;
  std::string_view text = raw;
  if (!is_valid_utf8(raw)) text = lossy = utf8_lossy(raw);
  fy_parser* parser = ThreadParser::start(text);
  if (parser == nullptr) return std::nullopt;
  EventConverter<Json> converter(text, 4 * text.size() + 1024);
  // Only the first document is read; a stream without one (empty, or only comments) is null.
  bool ended = false, failed = false;
  while (!converter.done()) {
    fy_event* event = fy_parser_parse(parser);
    if (event == nullptr) break;
    ended = event->type == FYET_STREAM_END;
    const bool ok = converter.take(event);
    fy_parser_event_free(parser, event);
    if (!ok) failed = true;
    if (ended || failed) break;
  }
  std::optional<Json> answer;
  if (!failed && !fy_parser_get_stream_error(parser)) answer = converter.done() ? converter.take_result() : Json(nullptr);
  // A front matter holds one document: what follows it is its end and the stream's, taken so the
  // parser can be kept. Anything else (another document) ends the parser's use.
  while (!ended && !failed) {
    fy_event* event = fy_parser_parse(parser);
    if (event == nullptr) break;
    const fy_event_type type = event->type;
    fy_parser_event_free(parser, event);
    if (type == FYET_STREAM_END) ended = true;
    else if (type != FYET_DOCUMENT_END) break;
  }
  ThreadParser::finish(ended);
  return answer;
}

}  // namespace

json read_walked_front_matter(int folder_fd, const char* name, const struct stat& walked, bool link,
                              std::string& buffer) {
  bool read = false;
  return walked_front_matter<json>(folder_fd, name, walked, link, buffer, read);
}

ordered_json read_walked_front_matter_ordered(int folder_fd, const char* name, const struct stat& walked, bool link,
                                              std::string& buffer, bool& read) {
  return walked_front_matter<ordered_json>(folder_fd, name, walked, link, buffer, read);
}

std::optional<json> parse_yaml(std::string_view text) { return parse_yaml_as<json>(text); }

std::optional<ordered_json> parse_yaml_ordered(std::string_view text) { return parse_yaml_as<ordered_json>(text); }

std::optional<json> type_tagged_scalar(std::string_view tag, std::string_view text) { return typed_by_tag(tag, text); }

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
