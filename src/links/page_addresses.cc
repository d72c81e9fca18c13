/*
 * Reduces site addresses to comparable keys, builds the key-to-note table from two parallel lists,
 * and formats addresses for writing into links. Lookups in the table must pass through
 * page_address_key too.
 */
#include "links/page_addresses.h"

#include "links/note_index.h"
#include "shell/text_helpers.h"

namespace wexa {

std::string page_address_key(std::string_view address) {
  // An absent mark gives npos, the largest value, so min picks whichever mark comes first, or the
  // whole address.
  address = address.substr(0, std::min(address.find('?'), address.find('#')));
  const std::string decoded = percent_decode(address);
  std::string key;
  key.reserve(decoded.size());
  for (const char c : decoded)
    if (c != '/' || !key.ends_with('/')) key += c;
  while (key.ends_with('/')) key.pop_back();
  if (key.empty()) key = "/";
  return unicode_lower(key);
}

std::expected<std::optional<PageAddresses>, std::string> page_addresses_from(
    const std::optional<std::vector<std::string>>& addresses, const std::optional<std::vector<std::string>>& paths) {
  if (!addresses && !paths) return std::optional<PageAddresses>();
  if (!addresses || !paths || addresses->size() != paths->size())
    return std::unexpected(std::string("Each page address needs the note that has it. Nothing was read."));
  PageAddresses table;
  table.reserve(addresses->size());
  // emplace keeps the first note when two addresses reduce to one key, such as "/a" and "/A/".
  for (std::size_t i = 0; i < addresses->size(); ++i) table.emplace(page_address_key((*addresses)[i]), (*paths)[i]);
  return std::optional<PageAddresses>(std::move(table));
}

std::string site_address_text(std::string_view address, bool trailing_slash) {
  while (address.starts_with('/')) address.remove_prefix(1);
  while (address.ends_with('/')) address.remove_suffix(1);
  if (address.empty()) return "/";
  std::string out = "/" + std::string(address);
  if (trailing_slash) out += '/';
  return out;
}

}  // namespace wexa
