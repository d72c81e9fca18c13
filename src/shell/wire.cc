#include "shell/wire.h"

namespace wexa {
namespace {

ordered_json bytes_as_numbers(const ordered_json::binary_t& bytes) {
  ordered_json arr = ordered_json::array();
  for (auto b : bytes) arr.push_back(b);
  return arr;
}

}  // namespace

Result encodable(const Result& result) {
  if (!result) return result;
  if (result->is_binary()) return bytes_as_numbers(result->get_binary());
  try {
    (void)result->dump();
  } catch (const ordered_json::exception& e) {
    return fail(e.what());
  }
  return result;
}

std::string answer_line(const json& id, const Result& result, std::string_view id_text) {
  auto value = encodable(result);
  ordered_json line = {{"id", id_text.empty() ? id : json(nullptr)}};
  if (value) line["ok"] = *value;
  else line["err"] = value.error();
  std::string text = line.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  // The id is the line's first member: its null gives way to the text as sent.
  constexpr std::string_view kNullId = "{\"id\":null";
  if (!id_text.empty() && text.starts_with(kNullId)) text.replace(kNullId.size() - 4, 4, id_text);
  return text;
}

std::string event_line(std::string_view event, const ordered_json& payload) {
  ordered_json line = {{"event", event}, {"payload", payload}};
  return line.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace wexa
