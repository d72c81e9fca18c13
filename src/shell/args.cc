/*
 * Checks a command's JSON body against its declared argument list and hands the handler an Args
 * with typed getters. decode_args works through the specs in order and stops at the first failure,
 * returning a sentence that describes it. Each accepted value is stored under its key in a form
 * that suits its kind, so the getters convert without checking user input again. A getter must
 * therefore match the kind the key was declared with. Body keys that no spec names are ignored.
 */
#include "shell/args.h"

#include <fmt/format.h>

#include <stdexcept>

namespace wexa {
namespace {

std::string describe_found(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>() ? "true" : "false");
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case json::value_t::number_float: return fmt::format("floating point `{}`", v.dump());
    // dump adds the quotes and escapes, so control characters in the input show up as escapes in
    // the message.
    case json::value_t::string: return "string " + v.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

// For a value of the right type but outside its range: 256 as a byte reads "invalid value: integer
// `256`, expected u8".
std::string out_of_range(const json& v, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe_found(v), expected);
}

// An integer within [0, max], or the reader's sentence for what was found.
std::expected<std::uint64_t, std::string> read_unsigned(const json& v, std::uint64_t max,
                                                        std::string_view name) {
  // The unsigned case has to come first, since is_number_integer is true for it as well and
  // reading a number above INT64_MAX as signed would give a wrong value.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return std::unexpected(out_of_range(v, name));
    return n;
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    // The sign is tested before the cast, which would turn -1 into a huge number.
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return std::unexpected(out_of_range(v, name));
    return static_cast<std::uint64_t>(n);
  }
  return std::unexpected(type_mismatch(v, name));
}

std::expected<json, std::string> read_string_list(const json& v) {
  if (!v.is_array()) return std::unexpected(type_mismatch(v, "a sequence"));
  for (const auto& item : v)
    if (!item.is_string()) return std::unexpected(type_mismatch(item, "a string"));
  return v;
}

// Checks one value that is present and returns what to store. The optional kinds share the rule of
// their plain forms, because decode_args has already dealt with a null for them.
std::expected<json, std::string> decode_value(ArgKind kind, const json& v) {
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::OptText:
      if (!v.is_string()) return std::unexpected(type_mismatch(v, "a string"));
      return v;
    case ArgKind::Bool:
    case ArgKind::OptBool:
      if (!v.is_boolean()) return std::unexpected(type_mismatch(v, "a boolean"));
      return v;
    case ArgKind::Count: {
      // With this limit the range test cannot fail for an unsigned number; only negative numbers
      // and other types are refused.
      auto n = read_unsigned(v, UINT64_MAX, "u64");
      if (!n) return std::unexpected(n.error());
      return json(*n);
    }
    case ArgKind::Page: {
      auto n = read_unsigned(v, UINT32_MAX, "u32");
      if (!n) return std::unexpected(n.error());
      return json(*n);
    }
    // The body carries bytes as an array of numbers. They are repacked into one binary value,
    // which is what Args::bytes hands out by reference; one item outside 0 to 255 refuses the
    // whole list.
    case ArgKind::Bytes: {
      if (!v.is_array()) return std::unexpected(type_mismatch(v, "a sequence"));
      json::binary_t out;
      out.reserve(v.size());
      for (const auto& item : v) {
        auto b = read_unsigned(item, 255, "u8");
        if (!b) return std::unexpected(b.error());
        out.push_back(static_cast<std::uint8_t>(*b));
      }
      return json::binary(std::move(out));
    }
    case ArgKind::TextList:
    case ArgKind::OptTextList:
      return read_string_list(v);
    case ArgKind::Json:
      // Any value passes, null included, but the kind is not optional, so the key itself must be
      // in the body.
      return v;
    case ArgKind::BoolMap:
      if (!v.is_object()) return std::unexpected(type_mismatch(v, "a map"));
      for (const auto& [k, item] : v.items())
        if (!item.is_boolean()) return std::unexpected(type_mismatch(item, "a boolean"));
      return v;
    case ArgKind::Resolutions:
      if (!v.is_array()) return std::unexpected(type_mismatch(v, "a sequence"));
      for (const auto& item : v) {
        if (!item.is_object()) return std::unexpected(type_mismatch(item, "struct Resolution"));
        auto path = item.find("path");
        if (path == item.end()) return std::unexpected(std::string("missing field `path`"));
        if (!path->is_string()) return std::unexpected(type_mismatch(*path, "a string"));
        // A missing or null content removes the file.
        auto content = item.find("content");
        if (content != item.end() && !content->is_null() && !content->is_string())
          return std::unexpected(type_mismatch(*content, "a string"));
        auto side = item.find("side");
        // The comparison is with JSON strings, so a number or an object is refused with the same
        // sentence as an unknown word.
        if (side != item.end() && !side->is_null() && *side != "mine" && *side != "theirs")
          return std::unexpected(std::string("side must be \"mine\" or \"theirs\""));
      }
      return v;
  }
  return std::unexpected(std::string("unknown argument kind"));
}

// The argument keys that name files and folders. Every layer below takes a path as a C string,
// so a NUL inside one silently cuts it short and a command acts on a file the caller did not name.
constexpr std::string_view kPathKeys[] = {
    "componentsDir", "configFileRel", "destDir", "dir", "extension", "folder", "from", "indexFileName",
    "name",          "nameHint", "newName", "newRel",      "newSlug",      "notes",  "oldRel", "only",
    "originalPath",  "path",     "projectRoot", "relDir",  "relPath",      "root",   "slug",
    "sourceAbs",     "to",       "touched", "added", "vault", "addressPaths",
};

// Looks through nested arrays and objects, so one NUL in any string value below `v` is enough.
bool holds_nul(const json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (v.is_array() || v.is_object())
    for (const auto& item : v)
      if (holds_nul(item)) return true;
  return false;
}

// Resolutions carry a path inside each item.
bool resolution_path_holds_nul(const json& v) {
  // Reading "path" from a const item requires the key to exist, so this may run only on a value
  // decode_value has accepted.
  for (const auto& item : v)
    if (holds_nul(item["path"])) return true;
  return false;
}

bool is_optional(ArgKind kind) {
  return kind == ArgKind::OptText || kind == ArgKind::OptBool || kind == ArgKind::OptTextList;
}

}  // namespace

bool is_path_key(std::string_view key) {
  for (auto k : kPathKeys)
    if (k == key) return true;
  return false;
}

std::string type_mismatch(const json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_found(found), expected);
}

// Every spec ends in either a stored value or an error, so on success each declared key can be
// read through the getters.
std::expected<Args, std::string> decode_args(std::string_view command, const json& body,
                                             std::span<const ArgSpec> specs) {
  Args args;
  for (const auto& spec : specs) {
    std::string_view key = spec.key;
    auto wrap = [&](const std::string& detail) {
      return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail));
    };
    if (key.empty())
      return wrap(fmt::format("command {} has an argument with no name with a non-optional value", command));
    const json* v = nullptr;
    // A body that is not an object counts as one without keys: optional arguments become null and
    // the first required one fails.
    if (body.is_object()) {
      auto it = body.find(key);
      if (it != body.end()) v = &*it;
    }
    if (is_optional(spec.kind) && (v == nullptr || v->is_null())) {
      // The null is stored rather than left out, because Args::at throws for a key that is not
      // there.
      args.values_[std::string(key)] = nullptr;
      continue;
    }
    if (v == nullptr) return wrap(fmt::format("command {} missing required key {}", command, key));
    auto decoded = decode_value(spec.kind, *v);
    if (!decoded) return wrap(decoded.error());
    const bool text_kind = spec.kind == ArgKind::Text || spec.kind == ArgKind::OptText ||
                           spec.kind == ArgKind::TextList || spec.kind == ArgKind::OptTextList;
    // Runs on the decoded value, after its type has been checked. Text under a key that is not a
    // path key may contain a NUL. This error is returned as it stands, without the wrapping
    // sentence that names key and command.
    if ((text_kind && is_path_key(key) && holds_nul(*decoded)) ||
        (spec.kind == ArgKind::Resolutions && resolution_path_holds_nul(*decoded)))
      return std::unexpected(std::string(kPathHoldsNul));
    args.values_[std::string(key)] = std::move(*decoded);
  }
  return args;
}

// The reference points into the stored values, so it must not outlive this Args.
const json& Args::at(std::string_view key) const {
  auto it = values_.find(key);
  // A handler asking for a key its row does not declare is a programming fault, not user input.
  if (it == values_.end()) throw std::logic_error(fmt::format("argument {} was not declared", key));
  return *it;
}

// get_ref throws when the value is not a string, so an optional text that may be null has to be
// read with opt_text.
const std::string& Args::text(std::string_view key) const { return at(key).get_ref<const std::string&>(); }

std::optional<std::string> Args::opt_text(std::string_view key) const {
  const auto& v = at(key);
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

// A null gives false, so an optional boolean can be read here when absent and false mean the same;
// opt_bool keeps them apart.
bool Args::flag(std::string_view key) const {
  const auto& v = at(key);
  return v.is_boolean() && v.get<bool>();
}

std::optional<bool> Args::opt_bool(std::string_view key) const {
  const auto& v = at(key);
  if (v.is_null()) return std::nullopt;
  return v.get<bool>();
}

std::uint64_t Args::count(std::string_view key) const { return at(key).get<std::uint64_t>(); }
// The conversion does not check the range. It is exact because decode_value limits a Page to
// UINT32_MAX; a key declared as Count could lose its high bits here.
std::uint32_t Args::page(std::string_view key) const { return at(key).get<std::uint32_t>(); }

const std::vector<std::uint8_t>& Args::bytes(std::string_view key) const {
  return at(key).get_binary();
}

std::vector<std::string> Args::text_list(std::string_view key) const {
  return at(key).get<std::vector<std::string>>();
}

// An absent list gives no value, while an empty one gives an empty vector, so a handler can tell
// the two apart.
std::optional<std::vector<std::string>> Args::opt_text_list(std::string_view key) const {
  const auto& v = at(key);
  if (v.is_null()) return std::nullopt;
  return v.get<std::vector<std::string>>();
}

const json& Args::value(std::string_view key) const { return at(key); }

std::map<std::string, bool> Args::bool_map(std::string_view key) const {
  return at(key).get<std::map<std::string, bool>>();
}

// Builds the typed list from items whose shape was checked in decoding, which is why "path" is
// read without a test.
std::vector<Resolution> Args::resolutions(std::string_view key) const {
  std::vector<Resolution> out;
  for (const auto& item : at(key)) {
    auto text_or_none = [&](const char* field) -> std::optional<std::string> {
      auto it = item.find(field);
      // Missing and null fields both come out as no value; after decoding, a field that is present
      // and not null is a string.
      if (it == item.end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    out.push_back({item["path"].get<std::string>(), text_or_none("content"), text_or_none("side")});
  }
  return out;
}

}  // namespace wexa
