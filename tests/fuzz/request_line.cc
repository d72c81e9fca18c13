// Request lines as the stdio host reads them, through the real line handling, shell operations
// and argument decoding, against a table of test commands that only echo what they decoded.
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "hosts/headless_plugins.h"
#include "hosts/stdio_host.h"

namespace {

using namespace wexa;

ordered_json echo(const Args& a) {
  ordered_json out;
  out["text"] = a.text("text");
  out["optText"] = a.opt_text("optText").value_or("");
  out["flag"] = a.flag("flag");
  out["optBool"] = a.opt_bool("optBool").value_or(false);
  out["count"] = a.count("count");
  out["page"] = a.page("page");
  out["bytes"] = a.bytes("bytes").size();
  out["list"] = a.text_list("list");
  out["optList"] = a.opt_text_list("optList").value_or(std::vector<std::string>{});
  out["value"] = a.value("value");
  out["map"] = a.bool_map("map");
  ordered_json res = ordered_json::array();
  for (const auto& r : a.resolutions("resolutions"))
    res.push_back(ordered_json::array({r.path, r.content ? ordered_json(*r.content) : ordered_json(nullptr),
                                       r.side ? ordered_json(*r.side) : ordered_json(nullptr)}));
  out["resolutions"] = res;
  return out;
}

std::vector<Command> test_table() {
  const std::vector<ArgSpec> every_kind = {
      {"text", ArgKind::Text},         {"optText", ArgKind::OptText},   {"flag", ArgKind::Bool},
      {"optBool", ArgKind::OptBool},   {"count", ArgKind::Count},       {"page", ArgKind::Page},
      {"bytes", ArgKind::Bytes},       {"list", ArgKind::TextList},     {"optList", ArgKind::OptTextList},
      {"value", ArgKind::Json},        {"map", ArgKind::BoolMap},       {"resolutions", ArgKind::Resolutions},
  };
  return {
      {"x", every_kind, Mode::InPlace, [](const Args& a, App&) -> Result { return echo(a); }},
      {"opt", {{"optText", ArgKind::OptText}, {"optBool", ArgKind::OptBool}, {"optList", ArgKind::OptTextList}},
       Mode::InPlace,
       [](const Args& a, App&) -> Result {
         return ordered_json{{"t", a.opt_text("optText").value_or("")}, {"b", a.opt_bool("optBool").value_or(false)}};
       }},
      {"value", {{"value", ArgKind::Json}}, Mode::InPlace, [](const Args& a, App&) -> Result { return a.value("value"); }},
      {"bytes", {{"bytes", ArgKind::Bytes}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return ordered_json::binary(a.bytes("bytes")); }},
  };
}

App& app() {
  static App instance;
  return instance;
}

Dispatcher& dispatcher() {
  static Dispatcher instance(test_table(), app(), 1, 1);
  return instance;
}

// Every answer is one JSON object holding the request's id and exactly one of ok and err.
void check_answer(const std::string& answer) {
  const json line = json::parse(answer, nullptr, false);
  if (line.is_discarded() || !line.is_object() || !line.contains("id") ||
      line.contains("ok") == line.contains("err"))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh host's dialog answers one folder, as under --pick; the folder grants nothing here
  // since no grants file is set.
  HeadlessPlugins plugins({"/nonexistent/picked"});
  std::string_view text = wexa::fuzz::as_text(data, size);
  // The host reads one line at a time.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string line(text.substr(0, end));
    answer_request_line(line, dispatcher(), plugins, app(), check_answer);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}
