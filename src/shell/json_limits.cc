#include "shell/json_limits.h"

#include <fmt/format.h>

#include "shell/text_helpers.h"

namespace wexa {
namespace {

std::string without_tag(std::string what) {
  // The reader's own tag ("[json.exception.parse_error.101] ") means nothing to the user.
  if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos)
    what.erase(0, close + 2);
  // The reader quotes the bytes it stopped at, which may end inside a character; the sentence
  // must stay UTF-8.
  return utf8_lossy(what);
}

}  // namespace

std::string request_too_long() {
  return fmt::format("a request may be at most {} MiB long", kMaxRequestBytes >> 20);
}

std::string request_too_deep() { return fmt::format("a request may nest at most {} levels", kMaxNesting); }

std::string nesting_too_deep() { return fmt::format("nests deeper than {} levels", kMaxNesting); }

std::string too_large_to_store(std::string_view what) {
  return fmt::format("{} is too large to store (limit {} MiB). Nothing changed.", what, kMaxStoredJsonBytes >> 20);
}

std::expected<json, std::string> parse_json_bounded(std::string_view text, const json::parser_callback_t& watch) {
  bool too_deep = false;
  // The parser hands each value's start its parent's depth (0 for the outermost); refusing
  // to keep it there stops the tree from ever holding more than the limit.
  json::parser_callback_t bounded = [&](int depth, json::parse_event_t event, json& parsed) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxNesting) {
      too_deep = true;
      return false;
    }
    if (too_deep) return false;
    return watch ? watch(depth, event, parsed) : true;
  };
  json value;
  try {
    value = json::parse(text.begin(), text.end(), bounded, /*allow_exceptions=*/true);
  } catch (const json::exception& e) {
    // A syntax error, or a number too large to hold (1e400).
    return std::unexpected(without_tag(e.what()));
  }
  if (too_deep) return std::unexpected(nesting_too_deep());
  return value;
}

json parse_json_or_discarded(std::string_view text, const json::parser_callback_t& watch) {
  auto value = parse_json_bounded(text, watch);
  if (!value) return json(json::value_t::discarded);
  return std::move(*value);
}

}  // namespace wexa
