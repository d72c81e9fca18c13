#pragma once
// What a page's script says about its entries: the collections it lists, the entry data
// fields it reads, and the values of its route `params`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// The names of the `getCollection` calls, first-found order, once each: a quoted argument, or
/// an identifier whose quoted value is bound earlier in the text.
std::vector<std::string> collect_collection_names(std::string_view script);

/// Some whole-identifier occurrence of `name` directly follows ".data.".
bool has_data_member(std::string_view text, std::string_view name);

/// The first of `names` for which has_data_member holds.
std::optional<std::string> first_data_member(std::string_view text, std::initializer_list<std::string_view> names);

/// Among `names` (ASCII lower-cased) found as substrings of the lower-cased text, the one found
/// earliest; the earlier name in the list on a tie.
std::optional<std::string> earliest_mention(std::string_view lower_text, const std::vector<std::string>& names);

/// The value text of `key` in the first `params: { ... }` object holding it; an identifier
/// bound by a const/let/var gives that binding's initializer instead.
std::optional<std::string> params_value(std::string_view script, std::string_view key);

/// The entry data field a route parameter takes its value from (`post.data.slug ?? post.id`
/// gives "slug"), or nothing.
std::optional<std::string> slug_field_from_params(std::string_view script, std::string_view param);

/// Some `params` object mentions the whole identifier `filePath`.
bool params_mention_file_path(std::string_view script);

}  // namespace wexa
