#pragma once
// The JSON-lines wire form of answers and events, shared by the stdio and HTTP hosts.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// An answer already written as its JSON text, carried as binary data of a subtype of its own:
/// a large answer put together from parts kept since an earlier call is sent as it stands,
/// without a value of thousands of records built, encoded and freed on every call.
ordered_json encoded_answer(std::vector<std::uint8_t> json_text);

/// The JSON text of an encoded answer; none for any other value.
std::optional<std::string_view> encoded_answer_text(const ordered_json& value);

/// Raw bytes, sent as bytes (read_file_bytes): binary data that is not an encoded answer.
bool is_raw_bytes(const ordered_json& value);

/// The value an answer stands for, an encoded answer read back, for callers inside the program.
ordered_json answer_value(const ordered_json& value);

/// `{"id":<id>,"ok":<value>}` or `{"id":<id>,"err":"<sentence>"}`. Raw bytes become an array of
/// numbers; a value the encoder refuses (text that is not UTF-8) answers the encoder's error.
/// `id_text`, when given, is written in the id's place as it is: the text of a number id as the
/// request sent it (see RequestLine::id_text).
std::string answer_line(const json& id, const Result& result, std::string_view id_text = {});

/// The answer's value alone, as JSON text, or the encoder's error.
Result encodable(const Result& result);

/// The answer as the JSON text of its value, encoded once: raw bytes as an array of numbers; the
/// command's error, or the encoder's, as the sentence.
std::expected<std::string, std::string> encoded_value(const Result& result);

/// `{"ok":<value>}` or `{"err":"<sentence>"}`, after `prefix` (which may open an object of its
/// own, e.g. `{"id":1,`): the answer's JSON text with its value encoded once.
std::string answer_object(std::string_view prefix, const Result& result);

/// `{"event":"<name>","payload":<payload>}`
std::string event_line(std::string_view event, const ordered_json& payload);

}  // namespace wexa
