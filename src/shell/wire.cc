#include "shell/wire.h"

namespace wexa {
namespace {

json bytes_as_numbers(const json::binary_t& bytes) {
  json arr = json::array();
  for (auto b : bytes) arr.push_back(b);
  return arr;
}

}  // namespace

Result encodable(const Result& result) {
  if (!result) return result;
  if (result->is_binary()) return bytes_as_numbers(result->get_binary());
  try {
    (void)result->dump();
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  return result;
}

std::string answer_line(const json& id, const Result& result) {
  auto value = encodable(result);
  json line = {{"id", id}};
  if (value) line["ok"] = *value;
  else line["err"] = value.error();
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string event_line(std::string_view event, const json& payload) {
  json line = {{"event", event}, {"payload", payload}};
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace wexa
