#include "shell/request_line.h"

#include "shell/json_limits.h"

namespace wexa {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \uXXXX escape at `at`, or -1 when there is none.
int escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int d = hex_digit(text[i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The text with each escape of a lone surrogate written as \uFFFD (the same length); none when it
// has no such escape. A backslash only stands inside a string in JSON, where each one begins an
// escape of its own, so reading them left to right finds the escapes the parser will.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
  if (text.find("\\ud") == std::string_view::npos && text.find("\\uD") == std::string_view::npos) return std::nullopt;
  std::optional<std::string> fixed;
  for (std::size_t at = text.find('\\'); at != std::string_view::npos && at < text.size(); at = text.find('\\', at)) {
    const int unit = escaped_unit(text, at);
    if (unit < 0) {
      at += 2;
      continue;
    }
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, at + 6))) {
      at += 12;
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      if (!fixed) fixed.emplace(text);
      fixed->replace(at, 6, "\\uFFFD");
    }
    at += 6;
  }
  return fixed;
}

// Reads the text of the request object's own "id" when it is a number read as a double.
class IdText : public nlohmann::json_sax<json> {
 public:
  std::string text;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t& s) override {
    if (depth_ == 1 && at_id_) text = s;
    return value();
  }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t& k) override {
    at_id_ = depth_ == 1 && k == "id";
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value() {
    at_id_ = false;
    return true;
  }
  bool open() {
    at_id_ = false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool at_id_ = false;
};

}  // namespace

RequestLine decode_request_line(std::string_view given) {
  RequestLine out;
  out.args = json::object();
  if (given.size() > kMaxRequestBytes) {
    out.problem = RequestProblem::TooLong;
    out.error = request_too_long();
    return out;
  }
  const std::optional<std::string> fixed = with_lone_surrogates_replaced(given);
  const std::string_view text = fixed ? std::string_view(*fixed) : given;
  bool too_deep = false;
  bool id_too_deep = false;
  std::string top_key;  // the request's key whose value is being read
  // A deep part of the request is dropped while it is read (never held, never copied), and the
  // shallow rest, the id among it, still answers the caller.
  json::parser_callback_t bounded = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1) top_key = parsed.get<std::string>();
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxNesting) {
      too_deep = true;
      if (top_key == "id") id_too_deep = true;
      return false;
    }
    return true;
  };
  json msg;
  try {
    msg = json::parse(text.begin(), text.end(), bounded, /*allow_exceptions=*/false);
  } catch (const std::exception&) {
    msg = json(json::value_t::discarded);
  }
  if (msg.is_discarded() || !msg.is_object()) {
    out.problem = too_deep ? RequestProblem::TooDeep : RequestProblem::NotAnObject;
    out.error = too_deep ? request_too_deep() : "a request line must be one JSON object";
    return out;
  }
  // A deep id cannot be answered with: the line is answered as one without an id.
  if (auto id = msg.find("id"); id != msg.end() && !id_too_deep) out.id = *id;
  if (out.id.is_number_float()) {
    IdText id_text;
    json::sax_parse(text, &id_text);
    out.id_text = std::move(id_text.text);
  }
  if (too_deep) {
    out.problem = RequestProblem::TooDeep;
    out.error = request_too_deep();
    return out;
  }
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) {
    out.problem = RequestProblem::NoCommand;
    out.error = "a request needs a \"cmd\" string";
    return out;
  }
  out.cmd = cmd->get<std::string>();
  if (auto args = msg.find("args"); args != msg.end()) out.args = std::move(*args);
  return out;
}

}  // namespace wexa
