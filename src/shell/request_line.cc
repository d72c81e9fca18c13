#include "shell/request_line.h"

#include "shell/json_limits.h"

namespace wexa {

RequestLine decode_request_line(std::string_view text) {
  RequestLine out;
  out.args = json::object();
  if (text.size() > kMaxRequestBytes) {
    out.problem = RequestProblem::TooLong;
    out.error = request_too_long();
    return out;
  }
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
