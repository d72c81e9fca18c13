#pragma once
// The site addresses of a vault's pages, as the UI learns them from the site's collections and
// routes: a link written by address (`/guides/sidebar/#intro`) names the note that has it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wexa {

/// The comparison key of a site address: no query or fragment, percent escapes decoded, runs
/// of "/" made one, no trailing "/" ("/" for the root), lower-cased.
std::string page_address_key(std::string_view address);

/// Address key -> the relative path of the note with that address.
using PageAddresses = std::unordered_map<std::string, std::string>;

/// The table from two lists of one length: addresses and the notes that have them. None when
/// neither list is given; the sentence when only one is, or their lengths differ.
std::expected<std::optional<PageAddresses>, std::string> page_addresses_from(
    const std::optional<std::vector<std::string>>& addresses, const std::optional<std::vector<std::string>>& paths);

/// The site address written back into a link: the address with one "/" in front and, when the
/// link ended in "/", one behind ("/" for the root).
std::string site_address_text(std::string_view address, bool trailing_slash);

}  // namespace wexa
