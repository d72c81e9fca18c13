#pragma once
// The JSON-lines wire form of answers and events, shared by the stdio and HTTP hosts.
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// `{"id":<id>,"ok":<value>}` or `{"id":<id>,"err":"<sentence>"}`. Raw bytes become an array of
/// numbers; a value the encoder refuses (text that is not UTF-8) answers the encoder's error.
/// `id_text`, when given, is written in the id's place as it is: the text of a number id as the
/// request sent it (see RequestLine::id_text).
std::string answer_line(const json& id, const Result& result, std::string_view id_text = {});

/// The answer's value alone, as JSON text, or the encoder's error.
Result encodable(const Result& result);

/// `{"event":"<name>","payload":<payload>}`
std::string event_line(std::string_view event, const ordered_json& payload);

}  // namespace wexa
