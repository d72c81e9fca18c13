/*
 * Turns command results and events into single-line JSON text. An answer encoded earlier, known by
 * its binary subtype, goes out as its own text; other binary data becomes an array of numbers; any
 * other value is dumped. answer_line puts the id in front of what answer_object builds from
 * encoded_value. Values are dumped strictly, so malformed UTF-8 becomes an error, while ids,
 * sentences and events get replacement characters and still go out.
 */
#include "shell/wire.h"

namespace wexa {
namespace {

ordered_json bytes_as_numbers(const ordered_json::binary_t& bytes) {
  ordered_json arr = ordered_json::array();
  for (auto b : bytes) arr.push_back(b);
  return arr;
}

// Must not throw on malformed text, since this writes the error itself and there is nothing left
// to fall back on.
std::string sentence_text(const std::string& sentence) {
  return ordered_json(sentence).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// "json" in ASCII: no raw bytes carry a subtype.
constexpr std::uint64_t kEncodedAnswer = 0x6a736f6e;

}  // namespace

// The bytes are not checked here: text that is not complete JSON would be sent as it is, and would
// make answer_value throw.
ordered_json encoded_answer(std::vector<std::uint8_t> json_text) {
  return ordered_json::binary(std::move(json_text), kEncodedAnswer);
}

// The view points into the value's own bytes, so it must not outlive the value.
std::optional<std::string_view> encoded_answer_text(const ordered_json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kEncodedAnswer) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool is_raw_bytes(const ordered_json& value) { return value.is_binary() && !encoded_answer_text(value); }

ordered_json answer_value(const ordered_json& value) {
  if (auto text = encoded_answer_text(value)) return ordered_json::parse(*text);
  return value;
}

Result encodable(const Result& result) {
  if (!result) return result;
  // Tested before is_binary, because an encoded answer is binary too and would otherwise turn into
  // a list of numbers.
  if (auto text = encoded_answer_text(*result)) return ordered_json::parse(*text);
  if (result->is_binary()) return bytes_as_numbers(result->get_binary());
  // A trial run: the text is thrown away, and only a refusal by the encoder matters.
  try {
    (void)result->dump();
  } catch (const ordered_json::exception& e) {
    return fail(e.what());
  }
  return result;
}

std::expected<std::string, std::string> encoded_value(const Result& result) {
  if (!result) return std::unexpected(result.error());
  try {
    // Written straight to its text, without a copy of the value: a listing's answer is megabytes.
    if (auto text = encoded_answer_text(*result)) return std::string(*text);
    if (result->is_binary()) return bytes_as_numbers(result->get_binary()).dump();
    return result->dump();
  } catch (const ordered_json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::string answer_object(std::string_view prefix, const Result& result) {
  auto value = encoded_value(result);
  std::string out;
  // The spare bytes cover the key and the brace, 6 for an ok; an error needs 9 with its quotes and
  // has 16. Escapes may still make the string grow.
  out.reserve(prefix.size() + (value ? value->size() : value.error().size() + 8) + 8);
  // The prefix must open the object, as only the closing brace is added here.
  out.append(prefix);
  if (value) out.append(R"("ok":)").append(*value);
  else out.append(R"("err":)").append(sentence_text(value.error()));
  out.push_back('}');
  return out;
}

std::string answer_line(const json& id, const Result& result, std::string_view id_text) {
  // The request's own spelling wins, so an id sent as 1e2 is not rewritten.
  const std::string id_json = id_text.empty() ? id.dump(-1, ' ', false, json::error_handler_t::replace) : std::string(id_text);
  return answer_object(R"({"id":)" + id_json + ",", result);
}

std::string event_line(std::string_view event, const ordered_json& payload) {
  ordered_json line = {{"event", event}, {"payload", payload}};
  return line.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace wexa
