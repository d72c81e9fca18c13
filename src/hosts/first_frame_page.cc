#include "hosts/first_frame_page.h"

#include <memory>
#include <mutex>

#include "shell/wire.h"

namespace wexa {

std::string with_served_answers(std::string_view page, const ordered_json& answers) {
  const std::string text = answers.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  std::string block = R"(<script type="application/json" id="wexa-served-answers">)";
  block.reserve(block.size() + text.size() + 16);
  // Outside strings JSON has none of these characters; inside one, the escape reads the same.
  for (char c : text) {
    if (c == '<') block += "\\u003c";
    else if (c == '>') block += "\\u003e";
    else if (c == '&') block += "\\u0026";
    else block += c;
  }
  block += "</script>";
  std::size_t at = page.find("</head>");
  if (at == std::string_view::npos) at = 0;
  std::string out;
  out.reserve(page.size() + block.size());
  out.append(page.substr(0, at)).append(block).append(page.substr(at));
  return out;
}

void place_first_frame_answers(ServedAsset& served, Dispatcher& dispatcher) {
  if (served.key != "/index.html") return;
  // Both commands run in place and answer before dispatch returns; one that answered later, from
  // a worker, is left out, and the page asks for it as it would without this.
  struct Answers {
    std::mutex mutex;
    ordered_json taken = ordered_json::object();
  };
  auto answers = std::make_shared<Answers>();
  for (std::string_view cmd : kFirstFrameCommands) {
    dispatcher.dispatch(cmd, json::object(), [answers, name = std::string(cmd)](Result r) {
      Result value = encodable(r);
      std::lock_guard lock(answers->mutex);
      answers->taken[name] = value ? ordered_json{{"ok", std::move(*value)}} : ordered_json{{"err", value.error()}};
    });
  }
  std::lock_guard lock(answers->mutex);
  served.bytes = with_served_answers(served.bytes, answers->taken);
}

}  // namespace wexa
